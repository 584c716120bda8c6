/*
 * Converts the engine's models and keypoints to a byte image and back. Saving runs from
 * EncodeLibrary through a temporary file to a rename. Loading runs from ReadWholeFile through
 * ParseLibrary, which touches no engine state, to BuildLibrary, which allocates the records in
 * POOL_LIBRARY, relinks the view lists and builds the tree. BuildLibrary indexes with the parsed
 * numbers directly, so it depends on the parser's checks. Keypoints refer to their heads by
 * position, held in the stamp field while encoding.
 */
#include "library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine_constants.h"
#include "engine_state.h"
#include "image.h"
#include "kdtree.h"
#include "library.h"
#include "pool.h"

namespace orvo::recognizer {
namespace {

// Upper bound for one read or write call; both loops also cope with shorter transfers.
constexpr std::size_t kIoChunk = 64 * 1024;

// What a keypoint record can hold. Extraction gives orientations in [-pi, pi) and training turns
// a merged view's keypoints by at most pi more, so a stored orientation lies within one turn
// either way. Positions and scales come from images of at most kMaxWorkImageSide pixels a
// side, mapped into their model's frame by a verified pose; the bounds leave them a wide margin.
constexpr double kMaxStoredOrientation = kTwoPi;
constexpr double kMaxStoredCoordinate = 64.0 * kMaxWorkImageSide;  // 2^20
constexpr double kMaxStoredScale = 64.0 * kMaxWorkImageSide;
// With the bound above this is 2^-20, so zero and negative scales are refused along with tiny
// ones.
constexpr double kMinStoredScale = 1.0 / kMaxStoredScale;

bool StorableKeypoint(const ParsedKeypoint& pk) {
  // Written so that NaN fails every test.
  return std::fabs(pk.row) <= kMaxStoredCoordinate && std::fabs(pk.col) <= kMaxStoredCoordinate &&
         pk.scale >= kMinStoredScale && pk.scale <= kMaxStoredScale &&
         std::fabs(pk.orientation) <= kMaxStoredOrientation;
}

// ---- little-endian encoding ----

// Appends little-endian fields to a buffer sized in advance.
class Writer {
 public:
  // The size must cover all later appends: at_ only moves forward and the buffer never grows.
  explicit Writer(std::size_t size) : bytes_(size) {}
  void Bytes(const std::uint8_t* data, std::size_t n) {
    std::memcpy(bytes_.data() + at_, data, n);
    at_ += n;
  }
  void Int(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // Shifting the unsigned value gives the same bytes on any host: 156 becomes 9C 00 00 00, and
    // -1 becomes four FF bytes.
    for (int i = 0; i < 4; ++i) bytes_[at_++] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  void Float(float v) {
    std::uint32_t u;
    // Copies the bit pattern, so a float is stored without rounding and in the same byte order as
    // an integer.
    std::memcpy(&u, &v, sizeof u);
    Int(static_cast<std::int32_t>(u));
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Reads fields at absolute offsets. It keeps a reference, so the byte vector must outlive it, and
// it does no range check: ParseLibrary proves that an offset lies inside the file before reading
// there.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::int32_t Int(std::size_t at) const {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes_[at + i]) << (8 * i);
    return static_cast<std::int32_t>(u);
  }
  float Float(std::size_t at) const {
    const auto u = static_cast<std::uint32_t>(Int(at));
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
};

// ---- file I/O ----

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, std::min(size, kIoChunk));
    if (n < 0 && errno == EINTR) continue;
    // A result of zero counts as failure, otherwise the loop could repeat forever without
    // progress. A short write is not a failure; the next pass continues after the bytes taken.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Separates two kinds of failure: *opened stays false when the file could not be opened, and is
// true when it opened but was refused or could not be read in full.
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>* bytes, bool* opened) {
  *opened = false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  *opened = true;
  struct stat st;
  // Only a regular file has a size that can be relied on for the buffer. The cap of 2^31 - 1 keeps
  // that size within the int passed to the progress callback.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            st.st_size <= 0x7FFFFFFF;
  if (ok) {
    bytes->resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + done, std::min(bytes->size() - done, kIoChunk));
      if (n < 0 && errno == EINTR) continue;
      // End of file before the expected size means the file shrank after fstat; failing here keeps
      // the unread, zero-filled rest of the buffer from being parsed.
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

// ---- loading into the engine ----

void BuildLibrary(const ParsedLibrary& parsed, RecognizerProgressCallback progress, void* user,
                  int total) {
  EngineState& engine = Engine();
  std::vector<RecognizerModel*> models;
  models.reserve(parsed.models.size());
  // Progress is measured in file bytes and runs four short of the end of the record just built.
  // With 2 models and 1 keypoint the calls give 40, 56 and 216 of a total of 220.
  long long reported = 24;
  for (std::size_t i = 0; i < parsed.models.size(); ++i) {
    const ParsedModel& pm = parsed.models[i];
    auto* model = PoolNew<RecognizerModel>(POOL_LIBRARY);
    model->id = pm.id;
    model->rows = pm.rows;
    model->cols = pm.cols;
    model->tag = pm.tag;
    model->next = engine.models;
    engine.models = model;
    models.push_back(model);
    reported = 40 + 16 * static_cast<long long>(i);
    if (progress) progress(user, static_cast<int>(reported), total);
  }
  std::vector<RecognizerFeature*> features;
  features.reserve(parsed.keypoints.size());
  for (std::size_t j = 0; j < parsed.keypoints.size(); ++j) {
    const ParsedKeypoint& pk = parsed.keypoints[j];
    auto* f = PoolNew<RecognizerFeature>(POOL_LIBRARY);
    f->descriptor = static_cast<std::uint8_t*>(PoolAlloc(POOL_LIBRARY, kDescriptorLength));
    std::memcpy(f->descriptor, pk.descriptor, kDescriptorLength);
    f->model = models[static_cast<std::size_t>(pk.modelIndex)];
    ++f->model->featureCount;
    f->stamp = static_cast<int>(j);
    f->row = f->extractedRow = pk.row;
    f->col = f->extractedCol = pk.col;
    f->scale = f->extractedScale = pk.scale;
    f->orientation = f->extractedOrientation = pk.orientation;
    // A head is either this keypoint, which is not in features yet, or an earlier one, which
    // already is; the parser refuses later heads.
    f->viewHead = pk.head == static_cast<int>(j) ? f : features[static_cast<std::size_t>(pk.head)];
    // Pushing at the front turns the file's oldest-first order into the newest-first list that
    // RelinkViewLists expects.
    f->next = engine.libraryFeatures;
    engine.libraryFeatures = f;
    ++engine.libraryFeatureCount;
    features.push_back(f);
    if (progress) {
      progress(user, static_cast<int>(reported + 160 + 156 * static_cast<long long>(j)), total);
    }
  }
  // Needs the complete list, since it chains just the keypoints it finds there.
  RelinkViewLists();
  int id = 0;
  // The ids in the file have done their work of tying keypoints to models. They are replaced by 0,
  // 1, 2 and so on along the list, which makes the final count the next free id.
  for (RecognizerModel* m = engine.models; m != nullptr; m = m->next) m->id = id++;
  engine.nextModelId = id;
  // A file without models still loads, but gets no tree and does not set the ready flag.
  if (id > 0) {
    BuildTree();
    engine.libraryReady = true;
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeLibrary() {
  const EngineState& engine = Engine();
  std::vector<RecognizerFeature*> oldestFirst;
  for (RecognizerFeature* f = engine.libraryFeatures; f != nullptr; f = f->next) {
    oldestFirst.push_back(f);
  }
  std::reverse(oldestFirst.begin(), oldestFirst.end());
  // All stamps must be set before the first record is written, because a record stores its head's
  // stamp as well as its own. This overwrites whatever the stamps held.
  for (std::size_t j = 0; j < oldestFirst.size(); ++j) oldestFirst[j]->stamp = static_cast<int>(j);

  int modelCount = 0;
  for (const RecognizerModel* m = engine.models; m != nullptr; m = m->next) ++modelCount;

  // 32 is the 28-byte header plus the 4-byte keypoint count. Two models and three keypoints take
  // 32 + 32 + 468 = 532 bytes.
  Writer out(32 + kModelRecordBytes * static_cast<std::size_t>(modelCount) +
             kKeypointRecordBytes * oldestFirst.size());
  out.Bytes(kLibrarySignature, sizeof kLibrarySignature);
  out.Int(engine.vectorPath ? 1 : 0);
  out.Int(kDescriptorLength);
  out.Int(modelCount);
  for (const RecognizerModel* m = engine.models; m != nullptr; m = m->next) {
    out.Int(m->id);
    out.Int(m->rows);
    out.Int(m->cols);
    out.Int(m->tag);
  }
  out.Int(static_cast<std::int32_t>(oldestFirst.size()));
  for (const RecognizerFeature* f : oldestFirst) {
    out.Int(f->stamp);
    out.Int(f->model ? f->model->id : -1);
    out.Int(f->viewHead ? f->viewHead->stamp : -1);
    out.Float(f->row);
    out.Float(f->col);
    out.Float(f->scale);
    out.Float(f->orientation);
    out.Bytes(f->descriptor, kDescriptorLength);
  }
  return out.Take();
}

bool SaveLibrary(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const std::vector<std::uint8_t> bytes = EncodeLibrary();
  const std::string temp = std::string(path) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The data is flushed before the rename, so the target name is not switched to contents still
  // waiting to reach the disk.
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when writing
  // failed; its own error also fails the save.
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), path) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::optional<ParsedLibrary> ParseLibrary(const std::vector<std::uint8_t>& bytes,
                                          std::string* error) {
  auto fail = [error](const char* why) -> std::optional<ParsedLibrary> {
    if (error) *error = why;
    return std::nullopt;
  };
  const std::size_t size = bytes.size();
  if (size < 32) return fail("shorter than the header");
  if (std::memcmp(bytes.data(), kLibrarySignature, sizeof kLibrarySignature) != 0) {
    return fail("bad signature");
  }
  const Reader in(bytes);
  ParsedLibrary parsed;
  const std::int32_t flag = in.Int(16);
  if (flag != 0 && flag != 1) return fail("bad vector flag");
  parsed.vectorFlag = flag == 1;
  if (in.Int(20) != kDescriptorLength) return fail("descriptor length is not 128");
  // Held in 64 bits so that multiplying a large count by the record size cannot overflow before
  // the comparison with the file size.
  const long long n = in.Int(24);
  if (n < 0 || kLibraryHeaderBytes + kModelRecordBytes * n + 4 > static_cast<long long>(size)) {
    return fail("model count does not fit the file");
  }
  const std::size_t keypointsAt = kLibraryHeaderBytes + kModelRecordBytes * n + 4;
  const long long m = in.Int(keypointsAt - 4);
  // Demands equality, so trailing bytes are refused as well as missing ones. From here on, all
  // record offsets lie inside the file.
  if (m < 0 || static_cast<long long>(keypointsAt) + kKeypointRecordBytes * m !=
                   static_cast<long long>(size)) {
    return fail("file size does not match the counts");
  }

  std::unordered_map<std::int32_t, int> modelById;
  parsed.models.reserve(static_cast<std::size_t>(n));
  for (long long i = 0; i < n; ++i) {
    const std::size_t at = kLibraryHeaderBytes + kModelRecordBytes * i;
    const ParsedModel pm{in.Int(at), in.Int(at + 4), in.Int(at + 8), in.Int(at + 12)};
    if (pm.rows < 1 || pm.cols < 1 || pm.rows > kMaxWorkImageSide || pm.cols > kMaxWorkImageSide) {
      return fail("bad model size");
    }
    // A repeated id would make the model of a keypoint ambiguous.
    if (!modelById.emplace(pm.id, static_cast<int>(i)).second) return fail("duplicate model id");
    parsed.models.push_back(pm);
  }

  parsed.keypoints.resize(static_cast<std::size_t>(m));
  for (long long j = 0; j < m; ++j) {
    const std::size_t at = keypointsAt + kKeypointRecordBytes * j;
    ParsedKeypoint& pk = parsed.keypoints[static_cast<std::size_t>(j)];
    if (in.Int(at) != j) return fail("keypoint index does not match its position");
    const auto model = modelById.find(in.Int(at + 4));
    if (model == modelById.end()) return fail("keypoint of an unknown model");
    pk.modelIndex = model->second;
    const std::int32_t head = in.Int(at + 8);
    if (head == -1 || head == j) {
      pk.head = static_cast<int>(j);
    } else if (head >= 0 && head < j && parsed.keypoints[static_cast<std::size_t>(head)].head == head) {
      pk.head = head;
    } else {
      return fail("view list head out of range");
    }
    pk.row = in.Float(at + 12);
    pk.col = in.Float(at + 16);
    pk.scale = in.Float(at + 20);
    pk.orientation = in.Float(at + 24);
    if (!StorableKeypoint(pk)) {
      return fail("keypoint position, scale or orientation out of range");
    }
    std::memcpy(pk.descriptor, bytes.data() + at + 28, kDescriptorLength);
  }
  return parsed;
}

bool LoadLibrary(const char* path, RecognizerProgressCallback progress, void* user) {
  EngineState& engine = Engine();
  if (path == nullptr) return false;
  if (engine.models != nullptr || engine.libraryFeatures != nullptr) return false;
  std::vector<std::uint8_t> bytes;
  bool opened = false;
  const bool read = ReadWholeFile(path, &bytes, &opened);
  if (!opened) return false;
  // Also reached after a failed read; the total is 0 if the file was refused before the buffer was
  // sized.
  if (progress) progress(user, 0, static_cast<int>(bytes.size()));
  if (!read) return false;
  const std::optional<ParsedLibrary> parsed = ParseLibrary(bytes, nullptr);
  if (!parsed) return false;
  if (parsed->vectorFlag && !engine.vectorPath) return false;
  // The engine follows the file: a flag of 0 turns the vector path off, and the next EncodeLibrary
  // writes that setting.
  if (!parsed->vectorFlag) engine.vectorPath = false;
  try {
    BuildLibrary(*parsed, progress, user, static_cast<int>(bytes.size()));
  } catch (...) {
    // An exception from a pool or the callback can leave half-built lists, so the library is
    // emptied before the exception goes on.
    ResetLibrary();
    throw;
  }
  return true;
}

}  // namespace orvo::recognizer
