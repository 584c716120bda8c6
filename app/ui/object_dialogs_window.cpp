/*
 * Supplies the object library with working dialogs by bundling the callbacks they need and
 * registering a service that runs them. The library asks the service, which opens the object
 * dialog over the owner window.
 */
#include "app/ui/object_dialogs_window.h"

#include "app/ui/image_window.h"
#include "app/ui/object_dlg_view.h"

namespace orvo::app::ui {

// Braced initialisers run left to right, so trySound is tested before it is moved from. The vision
// is held by reference and must outlive this object.
ObjectDialogsWindow::ObjectDialogsWindow(QWidget* owner, Prompts& prompts, CLiveVision& vision,
                                         const std::string& programFolder, std::function<int()> preferredUnit,
                                         std::function<void(int)> storePreferredUnit,
                                         std::function<void(const std::string&, const std::string&)> trySound)
    : m_owner(owner),
      m_vision(vision),
      m_environment{prompts,
                    vision.Library(),
                    programFolder,
                    std::move(storePreferredUnit),
                    trySound ? std::function<bool()>([] { return true; }) : nullptr,
                    std::move(trySound),
                    [this](int index, CFeatureList* list, std::string* error) {
                      // The remote source is looked up on each call, so AttachRemote may come
                      // later. It is used only while the images are elsewhere; otherwise
                      // recognition answers.
                      if (m_remote.features && m_vision.Library().ImagesElsewhere()) {
                        return list != nullptr && m_remote.features(index, *list);
                      }
                      return m_vision.Recognition().GetObjectFeatures(index, list, error);
                    },
                    [this](const CDib24Bitmap& image) { ShowViewObject(m_owner, image); },
                    [this](const std::string& imageFile, CDib24Bitmap& image) {
                      return m_remote.image && m_remote.image(imageFile, image);
                    }},
      m_service(vision.Library(), std::move(preferredUnit),
                [this](const ObjectDlgRequest& request, ObjectDlgFields& fields, CDib24Bitmap& image) {
                  return RunObjectDlg(m_owner, m_environment, request, fields, image);
                }) {
  // Registered last, once the service is complete.
  m_vision.Library().SetDialogs(&m_service);
}

// Detaches before the members are destroyed, so the library keeps no pointer to a dead service.
ObjectDialogsWindow::~ObjectDialogsWindow() { m_vision.Library().SetDialogs(nullptr); }

}  // namespace orvo::app::ui
