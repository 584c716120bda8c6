/*
 * Adapts one CLaunchRecordActions object to the interface the run engine calls. It keeps no state
 * beyond a reference, passes arguments and results through unchanged, and owns nothing, so the
 * actions object must outlive it.
 */
#pragma once
// The run engine's seam to the run-program, photo and video actions.

#include "behaviors/launch_record_actions.h"
#include "behaviors/run_engine_seams.h"

namespace orvo::app {

class LaunchRecordServices : public behaviors::RunEngineServices {
 public:
  explicit LaunchRecordServices(behaviors::CLaunchRecordActions& actions) : m_actions(actions) {}

  // The three action getters return addresses of objects reached through m_actions, so they are
  // not null and the caller must not delete them.
  behaviors::CAction* RunProgramAction() override { return &m_actions.RunProgram(); }
  behaviors::CAction* PhotoAction() override { return &m_actions.Photo().Action(); }
  behaviors::CAction* VideoAction() override { return &m_actions.Video(); }
  bool LaunchProgram(const std::string& commandLine) override { return m_actions.LaunchProgram(commandLine); }
  bool TakePhoto(int slot) override { return m_actions.TakePhoto(slot); }
  bool RecordVideo(int slot) override { return m_actions.RecordVideo(slot); }
  bool HandOnFinishedVideo() override { return m_actions.HandOnFinishedVideo(); }
  void ForgetFinishedVideo() override { m_actions.ForgetFinishedVideo(); }

 private:
  behaviors::CLaunchRecordActions& m_actions;
};

}  // namespace orvo::app
