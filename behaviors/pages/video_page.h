#pragma once
// The Video page of the Behavior Settings sheet: frame rate, compressor and its settings,
// resolution and sequence number of the videos one behaviour records. The compressors are this
// computer's (from the capture library) or, for a remote robot, the robot's.

#include <functional>
#include <string>
#include <vector>

#include "behaviors/pages/behavior_property_page.h"
#include "behaviors/pages/capture_size_controls.h"

namespace orvo::behaviors::pages {

// What a compressor lets the user set (the capture library's VideoCompressorCaps).
inline constexpr int kCompressorCanQuality = 1;
inline constexpr int kCompressorCanDataRate = 2;
inline constexpr int kCompressorCanKeyFrames = 4;

struct VideoCompressorInfo {
  std::string name = "None";
  int capabilities = 0;
  int defaultKeyFrameRate = 0;
  int defaultPFramesPerKey = 0;
  int defaultQuality = 0;  // percent

  bool operator==(const VideoCompressorInfo&) const = default;
};

class CVideoPrefsPpg final : public app::CBehaviorPropertyPage {
 public:
  // Adds this computer's compressors to the page (AddCompressor).
  using CompressorSource = std::function<void(CVideoPrefsPpg&)>;

  // `compressors`: null for the capture library's (EnumerateLocalCompressors).
  explicit CVideoPrefsPpg(CompressorSource compressors = nullptr);

  app::DialogTable Table() const override;
  app::Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSelectionChange(int id) override;
  void StoreToBehavior(CBehavior& record) override;

  // Remote mode lists the compressors the caller adds (a remote robot's) after "None".
  void SetRemote(bool remote);
  void AddCompressor(const std::string& name, int capabilities, int keyFrameRate, int pFramesPerKey, int quality);
  const std::vector<VideoCompressorInfo>& Compressors() const { return m_compressors; }

 protected:
  void DoDataExchange(app::CDataExchange& dx) override;

 private:
  // The check boxes and their edits follow the chosen compressor; without `keepValues` the
  // edits take its defaults and the boxes are cleared.
  void ApplyCompressorRule(bool keepValues);
  void UpdateControls();

  CompressorSource m_source;
  std::vector<VideoCompressorInfo> m_compressors;
  bool m_bRemote = false;
  int m_framesPerSecond = -1;
  std::string m_compressor;
  int m_frameRateIndex = 0;
  int m_compressorIndex = 0;
  int m_setDataRate = 0;
  int m_dataRate = 0;
  int m_setQuality = 0;
  int m_quality = 0;
  int m_setKeyframeRate = 0;
  int m_keyframeRate = 0;
  CaptureSizeValues m_size;
};

// Adds each compressor that the capture library offers on this computer to the page.
void EnumerateLocalCompressors(CVideoPrefsPpg& page);

}  // namespace orvo::behaviors::pages
