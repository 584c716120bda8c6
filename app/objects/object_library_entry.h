#pragma once
// One object of the object image library: its name, image, distance from the camera when the
// image was taken, the sound or phrase played when it is seen, and its training state.

#include <string>

#include "app/images/dib24_bitmap.h"
#include "app/objects/distance_unit.h"

namespace orvo::app {

class CObjectLibraryEntry {
 public:
  CObjectLibraryEntry() = default;
  virtual ~CObjectLibraryEntry() = default;
  CObjectLibraryEntry(const CObjectLibraryEntry&) = default;
  CObjectLibraryEntry& operator=(const CObjectLibraryEntry&) = default;

  std::string m_name;       // unique without regard to case; no "|" or ";"
  std::string m_imageFile;  // relative to the program folder when it lies under it
  float m_distance = 0.0f;  // from the camera to the object in the image; 0 = not given
  int m_distanceUnit = kCentimeters;
  int m_trainedSize = 0;    // rows^2 + cols^2 of the engine's model; 0 = not given
  std::string m_soundFile;
  std::string m_phrase;
  CDib24Bitmap m_image;     // the robot's thumbnail while m_bThumbnailOnly
  bool m_bTrained = false;  // the engine holds a model for this object
  bool m_bThumbnailOnly = false;
};

}  // namespace orvo::app
