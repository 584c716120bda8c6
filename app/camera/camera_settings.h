#pragma once
// The settings the camera threads and views read: the two camera sets (vision camera "Camera",
// obstacle camera "ObstacleCamera") and the four display and speed keys of the Sight page. The
// pages' dialogs come with the settings sheet; these objects hold and register the settings.

#include <string>

#include "app/settings_registry.h"

namespace orvo::app {

// The range of the JPEG quality and smoothing (the page's spin buttons and check).
inline constexpr int kJpegSettingLow = 0;
inline constexpr int kJpegSettingHigh = 100;

// One camera set; keys are the set's prefix followed by the suffixes in the comments.
struct CameraSettings {
  int useSpecific = 0;        // UseSpecifc: 0 the first camera found, 1 the camera named below
  std::string name;           // Name: the camera's unique name
  int resolutionPreset = 5;   // ResolutionPreset: a CVideoCapture::CaptureResolution value
  int customWidth = 0;        // ResolutionVariableHorizontal (preset 7)
  int customHeight = 0;       // ResolutionVariableVertical (preset 7)
  int transmitView = 1;       // TransmitView: send the view to a controlling PC
  int jpegCompress = 0;       // JPEGCompress
  int jpegQuality = 85;       // JPEGQuality, 0 to 100
  int jpegSmoothing = 0;      // JPEGSmoothing, 0 to 100
  int transmitScaling = 0;    // TransmitScaling: 0 full, 1 half, 2 quarter resolution

  // Registers the ten keys in this order (the JPEG values take only their range from a peer);
  // set 1 defaults to not transmitting its view.
  void Register(CSettingsRegistry& registry, const std::string& prefix, int defaultTransmitView);
};

// The key prefix of camera set 0 or 1.
const char* CameraSetPrefix(int set);

// The size a resolution preset stands for: 1 640 x 480, 2 352 x 288, 3 320 x 240, 4 176 x 144,
// 5 160 x 120, 6 80 x 60; 0, 7 and any other value the custom size.
void ResolutionPresetToSize(int preset, int* width, int* height, int customWidth, int customHeight);

// The Sight page's settings, registered in this order.
struct SightSettings {
  int displayMatches = 1;       // RecognitionDisplayMatches: object outlines over the view
  int rectangleBestOnly = 0;    // RecognitionRectangleBestOnly: only the best match
  int useWidescreen = 1;        // RecognitionUseWidescreen: recognise a band of the frame
  int colorDisplayMatches = 1;  // RecognitionColorDisplayMatches: colour boxes over the view

  void Register(CSettingsRegistry& registry);
};

}  // namespace orvo::app
