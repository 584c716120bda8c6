#pragma once
// Public interface of the object recognition engine (liborvolib.so).
//
// The library exports a single C symbol, orvolib_exports(), which returns its table of entry
// points indexed by ordinal. Everything the engine returns lives in its memory pools: the caller
// fills image pixels itself, never frees single objects, and frees whole pools
// (RecognizerFreePool). One thread at a time may call the engine, never from inside a callback.
//
// Records keep the field order given here with the platform's natural alignment; the program and
// the library are built with the same compiler and agree on it.

#include <cstdint>

extern "C" {

// The five memory pools.
enum RecognizerPool {
  POOL_SCRATCH = 0,  // Hough table and least-squares matrices; kept for the life of the process
  POOL_LIBRARY = 1,  // models, library keypoints and descriptors; freed by the caller before unloading
  POOL_IMAGE = 2,    // per-image work; freed by the engine at every recognition and training call
  POOL_TREE = 3,     // k-d tree nodes; freed by the engine at every rebuild
  POOL_CALLER = 4,   // images the caller creates per camera frame; freed by the caller
  POOL_COUNT = 5
};

// A 16-bit grey image: grey levels scaled by 128 (full scale 32768). Rows are contiguous and each
// holds `cols` rounded up to a multiple of 64 pixels.
struct RecognizerImage {
  int rows;
  int cols;
  std::int16_t** pixels;  // `rows` row pointers
  int tag;                // 0 when created; training copies it into the new model
};

struct RecognizerModel {
  int id;            // 0, 1, 2 ... in creation order; renumbered on load
  int tag;           // the training image's tag
  int rows;          // size of the cropped training image
  int cols;
  int featureCount;  // library keypoints of this model, all views
  float poseScale;   // scale and rotation of the last pose fitted against this model (scratch)
  float poseAngle;
  RecognizerModel* next;  // model list, newest first
};

struct RecognizerFeature;

// One correspondence between an image keypoint and a library keypoint.
struct RecognizerPair {
  RecognizerFeature* imageFeature;
  RecognizerFeature* modelFeature;
  int key;          // hash key of its Hough bin
  int flag;         // 0 for a Hough vote, 1 for a pair added during verification
  float rotation;   // pose the pair voted for
  float logScale;
  float x;
  float y;
  RecognizerPair* next;
};

// A recognised model. The pose maps a model point (row, col) to the image:
//   row' = m0*row - m1*col + tx,  col' = m1*row + m0*col + ty.
struct RecognizerMatch {
  RecognizerPair* pairs;
  int pairCount;
  float residual;  // root mean square distance of the pairs under the pose
  RecognizerModel* model;
  float m0;
  float m1;
  float tx;
  float ty;
  RecognizerMatch* next;
};

// A keypoint with its descriptor.
struct RecognizerFeature {
  int levelRow;  // integer position on its pyramid level
  int levelCol;
  float row;  // position in the input image
  float col;
  float scale;
  float orientation;  // radians in (-pi, pi)
  float extractedRow;  // position, scale and orientation as extracted (kept when a merge moves
  float extractedCol;  // the four above)
  float extractedScale;
  float extractedOrientation;
  RecognizerModel* model;      // library keypoints
  std::uint8_t* descriptor;    // 128 bytes
  unsigned queryDistance;      // distance to the last query (search scratch)
  int used;                    // used by an accepted match
  int stamp;                   // index or stamp
  RecognizerFeature* nearest;  // two nearest library keypoints and their squared distances
  RecognizerFeature* secondNearest;
  unsigned nearestDistance;
  unsigned secondDistance;
  RecognizerFeature* viewHead;  // views of the same model point
  RecognizerFeature* viewNext;
  RecognizerFeature* buildLink;  // tree construction and file reading
  RecognizerFeature* next;
};

// x is the column and y the row; kind 0 is an outline line, 1 a keypoint line.
typedef void (*RecognizerLineCallback)(void* user, int x0, int y0, int x1, int y1, int kind);
// First call (user, 0, file size).
typedef void (*RecognizerProgressCallback)(void* user, int bytesDone, int bytesTotal);

// The entry points, by ordinal.
enum RecognizerOrdinal {
  ORD_RECOGNIZER_CREATE_IMAGE = 1,
  ORD_RECOGNIZER_DRAW_IMAGE_FEATURES = 2,
  ORD_RECOGNIZER_DRAW_MATCHES = 3,
  ORD_RECOGNIZER_FREE_POOL = 4,
  ORD_RECOGNIZER_GET_FEATURE_LIST = 5,
  ORD_RECOGNIZER_GET_MODEL_LIST = 6,
  ORD_RECOGNIZER_LOAD_LIBRARY = 7,
  ORD_RECOGNIZER_ADD_MODEL = 8,
  ORD_RECOGNIZER_SAVE_LIBRARY = 9,
  ORD_RECOGNIZER_RECOGNIZE = 10,
  ORD_RECOGNIZER_SET_SEARCH_PARAMS = 11,
  ORD_RECOGNIZER_TABLE_SIZE = 12  // slot 0 is empty
};

typedef RecognizerImage* (*RecognizerCreateImageFn)(int rows, int cols, int pool);
typedef void (*RecognizerDrawImageFeaturesFn)(RecognizerLineCallback callback, void* user);
typedef int (*RecognizerDrawMatchesFn)(int passThrough, RecognizerMatch* list, int outlineOnly,
                                       RecognizerLineCallback callback, void* user);
typedef void (*RecognizerFreePoolFn)(int pool);
typedef RecognizerFeature* (*RecognizerGetFeatureListFn)();
typedef RecognizerModel* (*RecognizerGetModelListFn)();
typedef int (*RecognizerLoadLibraryFn)(const char* path, RecognizerProgressCallback progress,
                                       void* user);
typedef RecognizerMatch* (*RecognizerAddModelFn)(RecognizerImage* image, int noUpsample);
typedef int (*RecognizerSaveLibraryFn)(const char* path);
typedef RecognizerMatch* (*RecognizerRecognizeFn)(RecognizerImage* image, int featuresOnly);
typedef int (*RecognizerSetSearchParamsFn)(int maxChecks, float threshold);

// The library's only exported symbol: the entry-point table indexed by ordinal; *count receives
// the number of slots.
void* const* orvolib_exports(unsigned* count);
typedef void* const* (*OrvolibExportsFn)(unsigned* count);

}  // extern "C"

// The entry point with the given ordinal, or null when the ordinal lies beyond the table or
// names an empty slot.
inline void* OrvolibEntryPoint(void* const* table, unsigned count, unsigned ordinal) {
  if (table == nullptr || ordinal >= count) return nullptr;
  return table[ordinal];
}
