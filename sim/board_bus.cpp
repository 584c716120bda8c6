/*
 * Routes each request frame to the simulated board it addresses and builds the reply, with
 * injected faults applied on the way. Handle decodes and logs the request, finds the board and
 * takes a matching fault; Answer then settles the status, runs the command and frames the result.
 * Public methods take the one lock, which guards the boards, the faults and the log, while the
 * private helpers expect it to be held already.
 */
#include "sim/board_bus.h"

#include <algorithm>

namespace orvo::sim {
namespace {

constexpr std::uint8_t kStrayByte = 0xA5;

// Lays out status, checksum, then each word high byte first, so 0x1234 goes out as 0x12, 0x34. Any
// status but OK leaves the words out. Byte 1 stays 0 until the rest is in place, because the
// checksum is computed over the whole vector.
std::vector<std::uint8_t> ReplyFrame(std::uint8_t status, const std::vector<std::uint16_t>& words) {
  std::vector<std::uint8_t> bytes{status, 0};
  if (status == wire::kStatusOk) {
    for (const std::uint16_t word : words) {
      bytes.push_back(static_cast<std::uint8_t>(word >> 8));
      bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
  }
  bytes[1] = wire::ChecksumByte(bytes);
  return bytes;
}

// Damages or delays a reply as the fault says.
void ApplyFault(const Fault& fault, BusReply& reply) {
  switch (fault.kind) {
    case FaultKind::BadChecksum:
      // Adding 1 makes the byte differ from the right one whatever its value; 0xFF wraps to 0.
      reply.bytes[1] = static_cast<std::uint8_t>(reply.bytes[1] + 1);
      break;
    case FaultKind::NoReply:
      reply.bytes.clear();
      break;
    case FaultKind::TruncatedReply: {
      // At least one byte goes, and at most the whole reply: a value of 10 on a 4-byte reply
      // leaves it empty instead of underflowing the new size.
      const std::size_t drop = static_cast<std::size_t>(std::max(fault.value, 1));
      reply.bytes.resize(reply.bytes.size() - std::min(drop, reply.bytes.size()));
      break;
    }
    case FaultKind::ExtraBytes:
      reply.bytes.insert(reply.bytes.end(),
                         static_cast<std::size_t>(fault.value > 0 ? fault.value : 2), kStrayByte);
      break;
    case FaultKind::LateReply:
      reply.delay = std::chrono::milliseconds(fault.value);
      break;
    case FaultKind::LateTail:
      reply.bytes[1] = static_cast<std::uint8_t>(reply.bytes[1] + 1);
      reply.tail.assign(static_cast<std::size_t>(fault.value > 0 ? fault.value : 4), 0);
      reply.tailDelay = kLateTailDelay;
      break;
    // These two act earlier: Answer picks the error status, and Handle skips Answer for an absent
    // board.
    case FaultKind::ErrorStatus:
    case FaultKind::BoardAbsent:
      break;
  }
}

}  // namespace

BoardBus::BoardBus(const std::vector<int>& addresses, const platform::MonotonicClock& clock)
    : m_clock(clock) {
  const std::uint64_t now = clock.NowMs();
  // Masked in the same way as the address byte in Handle, so that the two can match.
  for (const int address : addresses) m_boards.emplace_back(address & wire::kAddressMask, now);
}

// Compares the address as given, without masking, and returns the first match if two boards share
// one. It must not lock, since its callers already hold the non-recursive mutex.
MotorBoard* BoardBus::Find(int address) {
  for (auto& board : m_boards) {
    if (board.Address() == address) return &board;
  }
  return nullptr;
}

const MotorBoard* BoardBus::Find(int address) const {
  return const_cast<BoardBus*>(this)->Find(address);
}

// Holds the lock for the whole request, so a test's call falls before or after a command but not
// in the middle of one. Every request is logged, even an empty one or one for an unknown address.
BusReply BoardBus::Handle(std::span<const std::uint8_t> request) {
  std::lock_guard lock(m_lock);
  LoggedCommand entry;
  entry.timeMs = m_clock.NowMs();
  entry.checksumOk = wire::SumOfBytes(request) == 0;
  // Stays empty for a frame too short to carry an opcode; such a request can then match only
  // faults that are not tied to a command.
  std::optional<std::uint8_t> opcode;
  if (request.size() >= wire::kRequestMinimum) {
    entry.axis = request[2];
    entry.opcode = request[3];
    opcode = entry.opcode;
    // Data words come high byte first; an unpaired last byte is left out of the log entry.
    for (std::size_t i = wire::kRequestMinimum; i + 1 < request.size(); i += 2) {
      entry.data.push_back(static_cast<std::uint16_t>(request[i] << 8 | request[i + 1]));
    }
  }
  BusReply reply;
  MotorBoard* board = nullptr;
  if (!request.empty()) {
    entry.address = request[0] & wire::kAddressMask;
    board = Find(entry.address);
  }
  if (board != nullptr) {
    // Taken only once a board is found, so requests to unknown addresses use up no faults. It also
    // comes before the checksum is judged, so a corrupt request still counts as a hit.
    const std::optional<Fault> fault = m_faults.Take(entry.address, opcode);
    if (fault) entry.fault = fault->kind;
    if (!fault || fault->kind != FaultKind::BoardAbsent) {
      reply = Answer(*board, request, fault, entry);
    }
  }
  // Judged after the fault was applied: with a lost reply this is false although the entry still
  // holds the status and words the board produced.
  entry.answered = !reply.bytes.empty();
  m_log.push_back(std::move(entry));
  return reply;
}

// The checks run in order of precedence: checksum, then command and length, then an injected error
// status, and only then does the board execute. An ErrorStatus fault therefore does not show on a
// corrupt request.
BusReply BoardBus::Answer(MotorBoard& board, std::span<const std::uint8_t> request,
                          const std::optional<Fault>& fault, LoggedCommand& entry) {
  const wire::CommandShape* shape =
      request.size() >= wire::kRequestMinimum ? wire::FindCommand(entry.opcode) : nullptr;
  std::vector<std::uint16_t> words;
  std::uint8_t status;
  if (!entry.checksumOk) {
    status = wire::kStatusChecksum;
  } else if (shape == nullptr || request.size() % 2 != 0) {
    status = wire::kStatusInvalidInstruction;
  } else if (fault && fault->kind == FaultKind::ErrorStatus) {
    status = fault->value != 0 ? static_cast<std::uint8_t>(fault->value)
                               : wire::kStatusInvalidInstruction;
  } else {
    status = board.Execute(entry.axis, *shape, entry.data, words, m_clock.NowMs());
  }
  // Logged before ApplyFault, so the entry shows the board's own answer and not the damaged bytes.
  entry.status = status;
  entry.reply = words;
  BusReply reply;
  reply.bytes = ReplyFrame(status, words);
  if (fault) ApplyFault(*fault, reply);
  return reply;
}

bool BoardBus::SetDigitalInputs(int address, std::uint16_t bits) {
  std::lock_guard lock(m_lock);
  MotorBoard* board = Find(address);
  if (board != nullptr) board->SetDigitalInputs(bits);
  return board != nullptr;
}

std::optional<std::uint16_t> BoardBus::DigitalOutputs(int address) const {
  std::lock_guard lock(m_lock);
  const MotorBoard* board = Find(address);
  if (board == nullptr) return std::nullopt;
  return board->DigitalOutputs();
}

bool BoardBus::SetAnalog(int address, int channel, std::uint16_t reading) {
  std::lock_guard lock(m_lock);
  MotorBoard* board = Find(address);
  // False here can also mean a channel out of range.
  if (board == nullptr || channel < 0 || channel >= kAnalogChannels) return false;
  board->SetAnalog(channel, reading);
  return true;
}

bool BoardBus::SetBattery(int address, BatteryModel model) {
  std::lock_guard lock(m_lock);
  MotorBoard* board = Find(address);
  // The current time goes along because a model's times count from the moment it is set.
  if (board != nullptr) board->SetBattery(std::move(model), m_clock.NowMs());
  return board != nullptr;
}

bool BoardBus::SetSignalStatus(int address, std::uint16_t status) {
  std::lock_guard lock(m_lock);
  MotorBoard* board = Find(address);
  if (board != nullptr) board->SetSignalStatus(status);
  return board != nullptr;
}

bool BoardBus::SetVersion(int address, const wire::Version& version) {
  std::lock_guard lock(m_lock);
  MotorBoard* board = Find(address);
  if (board != nullptr) board->SetVersion(version);
  return board != nullptr;
}

std::optional<AxisState> BoardBus::Axis(int address) const {
  std::lock_guard lock(m_lock);
  MotorBoard* board = const_cast<BoardBus*>(this)->Find(address);
  if (board == nullptr) return std::nullopt;
  // Brings the motion up to now before the snapshot, so reading the state does change the board.
  // The result holds copies that stay valid after the lock is released.
  board->AdvanceTo(m_clock.NowMs());
  const MotionAxis& axis = board->Axis();
  return AxisState{axis.Buffered(), axis.Active(), axis.CommandedPosition(),
                   axis.CommandedVelocity()};
}

std::optional<std::uint16_t> BoardBus::LimitSwitchMode(int address) const {
  std::lock_guard lock(m_lock);
  const MotorBoard* board = Find(address);
  if (board == nullptr) return std::nullopt;
  return board->LimitSwitchMode();
}

std::optional<Breakpoint> BoardBus::BreakpointOf(int address, int id) const {
  std::lock_guard lock(m_lock);
  const MotorBoard* board = Find(address);
  if (board == nullptr || id < 0 || id > 1) return std::nullopt;
  return board->BreakpointAt(id);
}

// The fault's address is compared with the masked request address, so it must be given in that
// form.
void BoardBus::InjectFault(const Fault& fault) {
  std::lock_guard lock(m_lock);
  m_faults.Add(fault);
}

void BoardBus::ClearFaults() {
  std::lock_guard lock(m_lock);
  m_faults.Clear();
}

// Returns a copy, so a test can read it while the serving thread goes on logging.
std::vector<LoggedCommand> BoardBus::CommandLog() const {
  std::lock_guard lock(m_lock);
  return m_log;
}

void BoardBus::ClearCommandLog() {
  std::lock_guard lock(m_lock);
  m_log.clear();
}

}  // namespace orvo::sim
