// The behaviour set's run steps, handed to the run engine that runs the set.
#include "app/app_log.h"
#include "app/main_window/main_window_parts.h"
#include "behaviors/behavior_file.h"
#include "behaviors/behavior_set.h"
#include "behaviors/run_engine.h"

namespace orvo::behaviors {

bool CBehaviorSet::HasCurrentBehavior() const { return m_runEngine != nullptr && m_runEngine->HasCurrentBehavior(); }

void CBehaviorSet::SequencingStep() {
  if (m_runEngine != nullptr) m_runEngine->UpdateBehaviorSequence();
}

void CBehaviorSet::CheckAllCompleted() {
  if (m_runEngine != nullptr) m_runEngine->CheckBehaviorsCompleted();
}

// Also tells a connected peer to stop (closing or replacing the set while connected).
void CBehaviorSet::Stop() {
  if (m_runEngine != nullptr) m_runEngine->OnStop();
}

void CBehaviorSet::OnActivateApp(bool active) {
  if (m_runEngine != nullptr) m_runEngine->OnActivateApp(active);
}

void CBehaviorSet::ReceiveBehaviors(const std::string& path) {
  const bool client = m_window != nullptr && m_window->RCType() == app::kRCTypeRemoteClient;
  if (client && QuerySaveBehaviors(std::string(kSyncSaveQuestion)) == kSaveCancelled) {
    Stop();
    return;
  }
  if (!ReadBehaviorFile(path, m_behaviors, m_bActiveFieldsOnly)) {
    app::LogPrintf("Error reading the behaviors received from the remote system");
    return;
  }
  m_fromPeer = true;
  // The set is the peer's now, not the file that was open: Save asks for a name rather than
  // write it over that file.
  m_behaviorFileName.clear();
  SetTitle(std::nullopt);
  MarkBehaviorSetSaved();
  m_selectedBehavior = -1;
  SelectBehavior(0);
}

}  // namespace orvo::behaviors
