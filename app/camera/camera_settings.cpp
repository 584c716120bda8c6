/*
 * Ties the camera and Sight settings to their registry keys and turns a resolution preset into a
 * size. A set's keys are the prefix from CameraSetPrefix plus fixed suffixes, so one Register
 * serves both cameras. The defaults passed here repeat the initial values in the structs, apart
 * from the transmit view, so change both together.
 */
#include "app/camera/camera_settings.h"

namespace orvo::app {

void CameraSettings::Register(CSettingsRegistry& registry, const std::string& prefix, int defaultTransmitView) {
  // The spelling UseSpecifc is part of the key; under another spelling, values already stored
  // would no longer be found.
  registry.RegisterInt(&useSpecific, prefix + "UseSpecifc", 0);
  registry.RegisterString(&name, prefix + "Name", "");
  registry.RegisterInt(&resolutionPreset, prefix + "ResolutionPreset", 5);
  registry.RegisterInt(&customWidth, prefix + "ResolutionVariableHorizontal", 0);
  registry.RegisterInt(&customHeight, prefix + "ResolutionVariableVertical", 0);
  registry.RegisterInt(&transmitView, prefix + "TransmitView", defaultTransmitView);
  registry.RegisterInt(&jpegCompress, prefix + "JPEGCompress", 0);
  registry.RegisterInt(&jpegQuality, prefix + "JPEGQuality", 85);
  registry.RegisterInt(&jpegSmoothing, prefix + "JPEGSmoothing", 0);
  registry.RegisterInt(&transmitScaling, prefix + "TransmitScaling", 0);
  registry.LimitReceived(&jpegQuality, kJpegSettingLow, kJpegSettingHigh);
  registry.LimitReceived(&jpegSmoothing, kJpegSettingLow, kJpegSettingHigh);
}

const char* CameraSetPrefix(int set) { return set == 0 ? "Camera" : "ObstacleCamera"; }

// Both pointers must be valid. The custom size is passed on unchecked, so preset 7 with nothing
// entered gives 0 x 0.
void ResolutionPresetToSize(int preset, int* width, int* height, int customWidth, int customHeight) {
  switch (preset) {
    case 1: *width = 640; *height = 480; return;
    case 2: *width = 352; *height = 288; return;
    case 3: *width = 320; *height = 240; return;
    case 4: *width = 176; *height = 144; return;
    case 5: *width = 160; *height = 120; return;
    case 6: *width = 80; *height = 60; return;
    default: *width = customWidth; *height = customHeight; return;
  }
}

void SightSettings::Register(CSettingsRegistry& registry) {
  registry.RegisterInt(&displayMatches, "RecognitionDisplayMatches", 1);
  registry.RegisterInt(&rectangleBestOnly, "RecognitionRectangleBestOnly", 0);
  registry.RegisterInt(&useWidescreen, "RecognitionUseWidescreen", 1);
  registry.RegisterInt(&colorDisplayMatches, "RecognitionColorDisplayMatches", 1);
}

}  // namespace orvo::app
