#pragma once
// The Obstacle Avoidance page of the settings sheet (robot settings) and its adjustment dialog.
// Four fractions of the image width place the corners of the trapezoid in which the obstacle
// detector looks for free floor (top edge = far edge):
//   top left AvoidanceJ0, top right AvoidanceK0, bottom right AvoidanceK1, bottom left AvoidanceJ1.
// The user drags the corners over a calibration picture, the file "orvoObImg.bmp" in the program
// folder, or over a frame captured from the running camera (saved as that file on OK).
// A value that is not a finite number in 0..1 (a damaged file, a peer) takes its factory value,
// which is the detector's own calibration at the first registration. GUI thread.

#include <functional>
#include <string>

#include "app/dialog/property_page.h"
#include "app/images/dib24_bitmap.h"
#include "app/main_window/main_window_parts.h"

namespace orvo::vision {
class ObstacleDetector;
}

namespace orvo::app {

inline constexpr const char* kCalibrationImageFile = "orvoObImg.bmp";
inline constexpr const char* kNoCameraText = "There is no camera.";

// Reads the calibration picture of `programFolder` (quietly) into `image`; a missing, unreadable
// or less than 2 pixels wide picture gives a blank 320 x 240 one.
void LoadCalibrationImage(const std::string& programFolder, CDib24Bitmap& image);

// The adjustment dialog's logic: four corner columns in pixels of the image, in the order top
// left, top right, bottom right, bottom left, dragged with the mouse.
class CAdjustCalibrationDlg {
 public:
  static constexpr int kTemplate = 321;
  static constexpr int kInstructions = 1240;
  static constexpr int kRestoreFactory = 1192;
  static constexpr const char* kCaption = "Adjust Obstacle Avoidance Calibration";

  CAdjustCalibrationDlg(const CDib24Bitmap& image, const int current[4], const int factory[4]);

  const CDib24Bitmap& Image() const { return m_image; }
  int Corner(int i) const { return m_current[i]; }
  int Dragged() const { return m_dragged; }
  // Where the view shows the image (dialog coordinates); the view sets it once laid out.
  Rect ImageRect() const { return m_imageRect; }
  void SetImageRect(Rect rect) { m_imageRect = rect; }

  // Mouse events in dialog coordinates; true when a corner moved (the view repaints).
  bool OnLButtonDown(int x, int y);
  bool OnMouseMove(int x);
  void OnLButtonUp() { m_dragged = -1; }
  void OnRestoreFactory();

 private:
  bool MoveTo(int x);

  const CDib24Bitmap& m_image;
  int m_current[4];
  int m_factory[4];
  int m_dragged = -1;
  Rect m_imageRect;
};

class CAvoidancePrefsPpg final : public SettingsPage, public CPropertyPage {
 public:
  static constexpr int kTemplate = 320;
  static constexpr int kCapture = 1238;
  static constexpr int kAdjust = 1239;

  struct Environment {
    std::string programFolder;  // with its trailing slash
    vision::ObstacleDetector* detector = nullptr;
    // Asks the running camera thread for its next frame (WM_CALIBRATION_FRAME); false when no
    // camera thread runs.
    std::function<bool()> requestFrame;
    // Runs the adjustment dialog; true for OK.
    std::function<bool(CAdjustCalibrationDlg&)> runAdjust;
    // A remote robot's calibration picture into the image (the Downloading Image dialog); true
    // for OK.
    std::function<bool(CDib24Bitmap&)> downloadImage;
  };

  // The factory values are read here from the detector when none were read yet.
  explicit CAvoidancePrefsPpg(vision::ObstacleDetector* detector);
  void SetEnvironment(Environment environment);

  void RegisterSettings(CSettingsRegistry& registry) override;
  // After the settings were loaded or received: values out of range take their factory value,
  // and the detector takes the calibration.
  void ApplyCalibration();
  void OnSettingsLoaded() override { ApplyCalibration(); }
  // Before the sheet opens.
  void SetRemote(bool remote);

  double Value(int corner) const;  // 0 J0, 1 J1, 2 K0, 3 K1
  static void FactoryValues(double out[4]);

  // A camera thread's frame for the page; dropped unless the page is open.
  void OnCalibrationFrame(const CDib24Bitmap& frame);
  bool Captured() const { return m_bCaptured; }

  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;
  // The picture is released and the working values dropped.
  void OnCancel() override;

 private:
  void Adjust();

  Environment m_env;
  double m_values[4];  // J0, J1, K0, K1: the registered settings
  double m_work[4];
  CDib24Bitmap m_calibrationFrame;
  bool m_bCaptured = false;
  bool m_bRemote = false;
};

}  // namespace orvo::app
