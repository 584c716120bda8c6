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
  // What stays in memory of the object's image: its thumbnail for the library list (the
  // robot's while m_bThumbnailOnly). Training, the features and the Modify dialog read the image
  // file again (CObjectLibrary::ReadFullImage).
  CDib24Bitmap m_image;
  int m_imageWidth = 0;     // the full image's size; 0 while the entry has no image
  int m_imageHeight = 0;
  // The full image itself, only while it may not be in its file yet (a snapshot until it is
  // trained) or when the entry has no file to read it from.
  CDib24Bitmap m_fullImage;
  bool m_bTrained = false;  // the engine holds a model for this object
  bool m_bThumbnailOnly = false;

  // Takes `full` as the object's image: its size and thumbnail are kept, the image itself
  // only with `keepFull`.
  void SetImage(const CDib24Bitmap& full, bool keepFull);
  // Forgets the image (it could not be read).
  void ClearImage();
  bool HasImage() const { return m_imageWidth > 0 && m_imageHeight > 0; }
};

// The largest thumbnail: the picture of an item of the library list; smaller images are their
// own thumbnails.
inline constexpr int kThumbnailWidth = 128;
inline constexpr int kThumbnailHeight = 84;
// `image` shrunk (by averaging) to fit within kThumbnailWidth x kThumbnailHeight, keeping its
// proportions; a copy when it fits already.
CDib24Bitmap MakeThumbnail(const CDib24Bitmap& image);

}  // namespace orvo::app
