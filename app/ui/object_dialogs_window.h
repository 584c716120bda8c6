#pragma once
// The object library's dialogs in the running program: the Add, Modify and Capture Object
// dialogs over the main window, with View Object and the feature view.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "app/object_dialogs/object_dialogs_service.h"
#include "app/recognition/live_vision.h"

namespace orvo::app::ui {

class ObjectDialogsWindow {
 public:
  // Attaches itself to the vision's object library until destroyed. The dialogs start with the
  // unit `preferredUnit` gives and store the unit chosen on OK through `storePreferredUnit`
  // (the main window's PreferredDistanceUnits). `trySound` plays a sound file or phrase for Try
  // It (null: Try It stays disabled).
  ObjectDialogsWindow(QWidget* owner, Prompts& prompts, CLiveVision& vision, const std::string& programFolder,
                      std::function<int()> preferredUnit, std::function<void(int)> storePreferredUnit,
                      std::function<void(const std::string&, const std::string&)> trySound = nullptr);
  ~ObjectDialogsWindow();
  ObjectDialogsWindow(const ObjectDialogsWindow&) = delete;
  ObjectDialogsWindow& operator=(const ObjectDialogsWindow&) = delete;
  // Where pictures and features come from while the library is a robot's (the remote control's
  // wait dialogs); each answers true when it got them.
  struct RemoteDownloads {
    std::function<bool(int index, CFeatureList& list)> features;
    std::function<bool(const std::string& imageFile, CDib24Bitmap& image)> image;
  };
  void AttachRemote(RemoteDownloads downloads) { m_remote = std::move(downloads); }

 private:
  QPointer<QWidget> m_owner;
  CLiveVision& m_vision;
  RemoteDownloads m_remote;
  ObjectDlgEnvironment m_environment;
  ObjectDialogsService m_service;
};

}  // namespace orvo::app::ui
