#pragma once
// libvidgrab: cameras, single frames and AVI recordings.
//
// One class, CVideoCapture, is exported. It holds only a pointer to its capture graph, which lives
// and dies inside the library. Nothing allocated in the library is freed by a caller, nor the
// reverse: frames are copied into a buffer the caller owns, and the names handed to enumeration
// callbacks are valid only during the call.
//
// Frames: 24-bit BGR pixels (byte order B, G, R), rows bottom-up (the first row in the buffer is
// the bottom of the picture). Two row layouts are accepted by doCapture, chosen by the buffer size:
//   - padded:  each row takes (width * 3 + 3) & ~3 bytes, the padding bytes set to 0 (a DIB);
//   - packed:  each row takes width * 3 bytes.
// The two are the same when width * 3 is a multiple of 4.
//
// Devices: V4L2 capture nodes, plus stand-in cameras that are listed only when enabled in the
// environment: ORVO_SYNTHETIC_CAMERA (non-empty: "1" for the defaults, or options such as
// "sizes=160x120,320x240;fps=15;pattern=square;stall=10"), ORVO_CLIP_CAMERA (a video file that
// is played in a loop at its own frame rate) and ORVO_SIM_CAMERA (the camera socket of the robot
// simulator's room, "orvo-motorsim --world": two devices, "sim:vision" and "sim:obstacle",
// 160x120 to 640x480, up to 30 frames per second).

#define VIDGRAB_API __attribute__((visibility("default")))

// Called once per capture device; returns 0 to end the enumeration.
typedef int (*CaptureDeviceCallback)(void* user, const char* friendlyName, const char* displayName);

// Called once per video compressor; returns 0 to end the enumeration. Capabilities are a
// combination of the VideoCompressorCaps bits; the default quality is in percent.
typedef int (*VideoCompressorCallback)(void* user, const char* name, long capabilities,
                                       long defaultKeyFrameRate, long defaultPFramesPerKey,
                                       int defaultQualityTimes100);

// What a compressor lets the caller set.
enum VideoCompressorCaps {
  VIDEO_COMPRESSOR_CAN_QUALITY = 0x01,   // quality in percent
  VIDEO_COMPRESSOR_CAN_CRUNCH = 0x02,    // data rate
  VIDEO_COMPRESSOR_CAN_KEYFRAME = 0x04,  // key-frame rate
  VIDEO_COMPRESSOR_CAN_BFRAME = 0x08,
  VIDEO_COMPRESSOR_CAN_WINDOW = 0x10,
};

// A frame handed to a preview callback, with the rectangle its host asked for (getDevice,
// motionCapture, movePreviewWindow; a width or height of 0 there means the frame's own size).
// The pixels are laid out as doCapture's padded frames and are valid only during the call.
struct CapturePreviewFrame {
  const unsigned char* bits;
  int width;
  int height;
  int stride;
  int left;
  int top;
  int previewWidth;
  int previewHeight;
};

// Takes the place of a preview window: called on the library's streaming thread for every frame.
typedef void (*CapturePreviewCallback)(void* user, const CapturePreviewFrame* frame);
struct CapturePreview {
  CapturePreviewCallback callback;
  void* user;
};

// Takes the place of a notification window: called on the library's recording thread with the
// caller's message number when a recording has ended (completed or failed); checkEvent then tells
// which.
typedef void (*CaptureNotifyCallback)(void* user, int message);
struct CaptureNotify {
  CaptureNotifyCallback callback;
  void* user;
};

class CCaptureGraph;

class VIDGRAB_API CVideoCapture {
 public:
  enum CaptureResolution {
    CR_DEVICE_DEFAULT = 0,  // keep the device's current format
    CR_640X480 = 1,
    CR_352X288 = 2,
    CR_320X240 = 3,
    CR_176X144 = 4,
    CR_160X120 = 5,
    CR_80X60 = 6,
    CR_CUSTOM = 7,  // the caller's width and height; the device's nearest offered size is used
  };

  CVideoCapture();
  ~CVideoCapture();

  // The capture graph belongs to one object: copying would share it and free it twice.
  CVideoCapture(const CVideoCapture&) = delete;
  CVideoCapture& operator=(const CVideoCapture&) = delete;

  void enumCaptureDevices(CaptureDeviceCallback callback, void* user);
  void enumVideoCompressors(VideoCompressorCallback callback, void* user);

  // Opens a camera (display name, or NULL for the first one) and starts delivering frames.
  // width and height are the custom size for CR_CUSTOM; on success they receive the size the
  // device really delivers. fps -1 keeps the device's rate. flip != 0 mirrors frames left-right.
  // Returns 1 when frames flow, 0 on failure (the reason goes to the standard error stream).
  int getDevice(const char* deviceName, CaptureResolution resolution, int* width, int* height,
                int fps, const CapturePreview* preview, int previewLeft, int previewTop,
                int previewWidth, int previewHeight, int flip);

  // Copies the next frame into the caller's buffer. Returns 1 when a frame was copied within
  // timeoutMs; 0 on time-out (the buffer is untouched, and no later frame is written into it) or
  // when the frame's size differs from bufferSize (returned at once, the buffer unchanged).
  int doCapture(unsigned int timeoutMs, unsigned char* buffer, long bufferSize);

  void movePreviewWindow(int left, int top, int width, int height);

  // Stops and releases the camera or recording; the object can open another one.
  void resetDevice();

  // Records durationMs milliseconds of a camera into an AVI file through the named compressor
  // (NULL: uncompressed BGR). width and height are read for CR_CUSTOM only. fps -1 keeps the
  // device's rate; dataRateKBps 0, quality -1 and keyFrameRate -1 keep the compressor's defaults.
  // Returns 1 when the recording runs, 0 on failure (no file is left behind).
  int motionCapture(const char* deviceName, const char* aviPath, int durationMs,
                    CaptureResolution resolution, int* width, int* height, int fps,
                    const char* compressorName, unsigned int dataRateKBps, int quality,
                    int keyFrameRate, const CapturePreview* preview, int previewLeft,
                    int previewTop, int previewWidth, int previewHeight, int unused,
                    const CaptureNotify* notify, int notifyMessage);

  // Ends a recording early; the file is complete when stop returns.
  void stop();

  // Waits up to 100 ms for the end of a recording. Returns 1 once when the recording reached its
  // duration (the file is then complete), -1 once when it failed (device lost, stalled for
  // 5 s, disk full; what was recorded is kept), 0 otherwise.
  int checkEvent();

 private:
  CCaptureGraph* m_pGraph;
};
