// The eleven command handlers of the text interface. Each runs with the parser behind the
// command word and returns its reply; a problem is thrown as CAPIException.

#include <climits>

#include "behaviors/distance_unit.h"
#include "platform/number_text.h"
#include "remote/api_interface.h"
#include "robot/robot_state.h"
#include "robot/robot_status_text.h"

namespace orvo::remote {

using behaviors::CBehavior;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kAnalogInputs = 16;
constexpr int kChannelsPerBoard = 8;
constexpr int kMaxDriveTowardLinear = 30;  // [cm/s]

// Separates lengths from degrees, which decides in OnAPIMove between driving and turning.
bool IsLength(int unit) {
  return unit == behaviors::UNIT_FEET || unit == behaviors::UNIT_INCHES || unit == behaviors::UNIT_METERS ||
         unit == behaviors::UNIT_CENTIMETERS;
}

// The callers pass parser limits that lie well within int, so narrowing loses nothing.
int ToInt(std::int64_t value) { return static_cast<int>(value); }

}  // namespace

bool CTextInterface::ObjectExists(const std::string& name) const {
  // The host is asked on each call, so a change in its objects counts at once. The comparison is
  // exact, including upper and lower case.
  const std::vector<std::string> names = m_host->ObjectNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string CTextInterface::OnAPIClear(CAPIParser& parser) {
  // The end of the line is checked first, so a command with extra text is refused before events
  // are dropped.
  parser.ExpectEnd();
  ClearAPIEvents();
  return "OK";
}

std::string CTextInterface::OnAPIEvents(CAPIParser& parser) {
  parser.ExpectEnd();
  {
    // The inner block releases the lock before the message is posted, so Post does not run while
    // it is held.
    std::lock_guard lock(m_apiLock);
    m_eventsOn = true;
  }
  // Handled after the reply went out: the queued lines follow the "OK".
  m_env.dispatcher.Post(platform::GuiMessage(platform::MessageKind::WM_API_EVENTS));
  return "OK";
}

std::string CTextInterface::OnAPIStop(CAPIParser& parser) {
  parser.ExpectEnd();
  m_host->StopMotionAndBehaviors();
  return "OK";
}

std::string CTextInterface::OnAPIMove(CAPIParser& parser) {
  // Runs before parsing, so old move events are cleared even if this command turns out to be
  // malformed.
  ClearAPIEvents("move ");
  // Works on a copy: the speeds and options stored by OnAPISet apply, while the target and
  // distance of this move do not leak into later commands.
  CBehavior record = m_record;
  record.ActionMove = 1;
  // Cleared first and set again just for moves toward an object. OnAPISense reads it later to
  // decide whether recognition may be switched off.
  m_recognitionForMotion = false;
  const auto exists = [this](const std::string& name) { return ObjectExists(name); };
  int color = -1;
  std::string object;
  if (parser.Match("rotate toward")) {
    record.MoveType = behaviors::MOVE_ROTATE_TOWARD;
    if (parser.GetColor(color)) {
      record.MoveTowardColor = color;
    } else if (parser.GetObject(object, exists)) {
      record.MoveTowardObjectName = object;
      m_recognitionForMotion = true;
    } else {
      throw CAPIException("Expected 'object' or 'color'");
    }
  } else if (parser.Match("drive toward")) {
    record.MoveType = behaviors::MOVE_DRIVE_TOWARD;
    if (parser.GetColor(color)) {
      record.MoveTowardColor = color;
      // An empty word means the line ended, and then the stop distance from the copied record
      // stays in force.
      const std::string word = parser.GetLowerToken();
      if (word == "stop") {
        record.MoveStopDistance = static_cast<double>(parser.GetInt("stop percentage", 0, INT_MAX));
        // The percent sign is optional, so 'stop 40' and 'stop 40 %' mean the same; other text is
        // refused.
        const std::string percent = parser.GetToken();
        if (!percent.empty() && percent != "%") throw CAPIException("Expected end of line or '%', for % of screen");
      } else if (!word.empty()) {
        throw CAPIException("Expected end of line, or 'stop'");
      }
    } else if (parser.GetObject(object, exists)) {
      record.MoveTowardObjectName = object;
      m_recognitionForMotion = true;
      const std::string word = parser.GetLowerToken();
      if (word == "stop") {
        record.MoveStopDistance = static_cast<double>(parser.GetInt("stop distance", 0, INT_MAX));
        const int unit =
            behaviors::DistanceUnitFromText(parser.GetToken("stop distance units"), behaviors::UNIT_CENTIMETERS);
        // Degrees are a valid unit for a turn but not for a distance to an object, so they are
        // refused here.
        if (unit == behaviors::UNIT_DEGREES) {
          throw CAPIException("Expected stop distance units, such as 'inches', 'centimeters', etc");
        }
        record.MoveStopDistanceUnits = unit;
      } else if (!word.empty()) {
        throw CAPIException("Expected end of line, or 'stop'");
      }
    } else {
      throw CAPIException("Expected 'object' or 'color'");
    }
  } else {
    // Neither keyword matched, so a number has to follow. The range admits negative values, and
    // the unit alone picks the direction: 20 centimeters is stored as forward, 90 degrees as left.
    record.MoveDistance = parser.GetNumber("'rotate toward', 'drive toward', or a distance", INT_MIN, INT_MAX);
    record.MoveType = behaviors::MOVE_FIXED;
    const int unit = behaviors::DistanceUnitFromText(parser.GetToken("distance units"), behaviors::UNIT_CENTIMETERS);
    record.MoveDistanceUnits = unit;
    if (IsLength(unit)) {
      record.MoveDirection = behaviors::DIRECTION_FORWARD;
    } else if (unit == behaviors::UNIT_DEGREES) {
      record.MoveDirection = behaviors::DIRECTION_LEFT;
    } else {
      throw CAPIException("Expected distance units, such as 'inches', 'centimeters', 'degrees', etc");
    }
  }
  // Nothing has been passed to the host so far, so a line with trailing text does not move the
  // robot.
  parser.ExpectEnd();

  m_host->UpdateColorTargets(record);
  // Requested before the motion starts, because a move toward an object depends on recognition. A
  // move that needs none leaves the host's recognition setting untouched.
  if (m_recognitionForMotion) m_host->SetRecognitionRequired(true);
  const int status = m_host->StartMotion(record);
  if (status == robot::RS_SUCCESS) return "OK";
  const char* text = robot::RobotStatusText(status);
  // A status without a text gives an empty message; building a string from a null pointer would be
  // undefined.
  throw CAPIException(text != nullptr ? text : "");
}

std::string CTextInterface::OnAPIPlay(CAPIParser& parser) {
  ClearAPIEvents("play ");
  // A copy again, so a voice named in this command lasts for this phrase and the one chosen with
  // 'set voice' stays the default.
  CBehavior record = m_record;
  record.ActionPlay = 1;
  if (parser.Match("file")) {
    record.PlayFileName = parser.GetToken("file name to play");
    // Only a regular local file is opened: never a URL or a device.
    if (!m_host->PlayableFile(record.PlayFileName)) {
      throw CAPIException::Format("Sound file '%s' not found", record.PlayFileName.c_str());
    }
  } else if (parser.Match("phrase")) {
    record.PlaySpeakPhrase = parser.GetToken("phrase to speak");
    if (parser.Match("voice")) record.SoundTTSVoice = parser.GetToken("voice name");
  } else {
    throw CAPIException("Expected 'file' or 'phrase'");
  }
  // Comes after the file check, so a missing file is reported ahead of trailing text.
  parser.ExpectEnd();
  m_host->PlaySound(record);
  return "OK";
}

std::string CTextInterface::OnAPISense(CAPIParser& parser) {
  // Kept to find out below which flags this command really changed.
  const int before = m_sensing.load();
  const auto set = [this](int bit, bool on) {
    const int flags = m_sensing.load();
    m_sensing.store(on ? (flags | bit) : (flags & ~bit));
  };
  if (parser.Match("objects")) {
    const bool on = parser.GetOnOff(true);
    parser.ExpectEnd();
    set(kSenseObjects, on);
    // Sensing and an object move share one recognition switch. Turning sensing off while the last
    // move was toward an object therefore leaves recognition on.
    m_host->SetRecognitionRequired(on || m_recognitionForMotion);
    ClearAPIEvents("object ");
  } else if (parser.Match("sound level")) {
    const bool on = parser.GetOnOff(true);
    parser.ExpectEnd();
    m_host->StopSpeechRecognition();
    set(kSenseSoundLevel, on);
    ClearAPIEvents("sound level ");
  } else if (parser.Match("speech")) {
    const bool on = parser.GetOnOff(true);
    parser.ExpectEnd();
    set(kSenseSpeech, on);
    ClearAPIEvents("speech ");
  } else {
    throw CAPIException("Expected 'objects', 'sound level', or 'speech'");
  }
  const int after = m_sensing.load();
  const int listening = kSenseSoundLevel | kSenseSpeech;
  // The exclusive or leaves the changed flags and the mask drops the object flag, so 'objects'
  // does not restart listening.
  if (((before ^ after) & listening) != 0) {
    m_host->StopSpeechRecognition();
    // Speech and sound level share one engine, which is restarted with the new combination: adding
    // sound level while speech is on starts it with both. When neither is left it stays stopped.
    if ((after & listening) != 0) {
      const std::string why =
          m_host->StartSpeechRecognition((after & kSenseSpeech) != 0, (after & kSenseSoundLevel) != 0);
      // An empty string stands for success; other text is the reason and goes into the reply.
      if (!why.empty()) throw CAPIException("Error initializing sound/speech recognition engine (pocketsphinx): " + why);
    }
  }
  return "OK";
}

std::string CTextInterface::OnAPISet(CAPIParser& parser) {
  // A reference, unlike the copies in OnAPIMove and OnAPIPlay: what is stored here holds for later
  // commands.
  CBehavior& r = m_record;
  if (parser.Match("voice")) {
    const std::string voice = parser.GetToken("voice name");
    // The value waits in a local until the line is known to end here, so a refused line leaves the
    // old voice. The velocity and power settings below follow the same order.
    parser.ExpectEnd();
    r.SoundTTSVoice = voice;
  } else if (parser.Match("linear velocity") || parser.Match("v")) {
    const int v = ToInt(parser.GetInt("linear velocity (cm/sec)", 5, 50));
    parser.ExpectEnd();
    r.MotionLinearFixed = v;
    // Driving toward a target is capped at 30: with v = 45 fixed moves use 45 and the others 30,
    // while v = 20 applies to them all.
    r.MotionLinearDriveToColor = r.MotionLinearDriveToObject = r.m_gotoLinearSpeed =
        std::min(v, kMaxDriveTowardLinear);
  } else if (parser.Match("angular velocity") || parser.Match("w")) {
    const int w = ToInt(parser.GetInt("angular velocity (degrees/sec)", 5, 90));
    parser.ExpectEnd();
    // One value serves fixed turns, facing, driving toward a target and goto alike; there is no
    // lower cap as for the linear speed.
    r.MotionAngularFixed = r.MotionAngularFaceColor = r.MotionAngularDriveToColor = r.MotionAngularFaceObject =
        r.MotionAngularDriveToObject = r.m_gotoAngularSpeed = w;
  } else if (parser.Match("power stopped")) {
    const int power = ToInt(parser.GetInt("power (% of full power)", 0, 100));
    parser.ExpectEnd();
    r.MotionPowerStopped = power;
  } else if (parser.Match("power moving")) {
    // The lower limit is 20 here, while the power for standing still may go down to 0.
    const int power = ToInt(parser.GetInt("power (% of full power)", 20, 100));
    parser.ExpectEnd();
    r.MotionPowerMoving = power;
  } else if (parser.Match("collision detection")) {
    const bool on = parser.GetOnOff(false);
    if (!on) {
      parser.ExpectEnd();
      r.MotionDetectCollisions = 0;
    } else if (parser.AtEnd()) {
      // A plain 'on' keeps the sensitivity that was set before.
      r.MotionDetectCollisions = 1;
    } else if (parser.Match("sensitivity")) {
      const int sensitivity = ToInt(parser.GetInt("sensitivity (% of maximum)", 0, 100));
      r.MotionDetectCollisions = 1;
      r.MotionDetectBumpSensitivity = sensitivity;
    } else {
      throw CAPIException("Expected 'sensitivity', or end of line");
    }
  } else if (parser.Match("obstacle avoidance")) {
    SetObstacleAvoidance(parser);
  } else if (parser.Match("confidence threshold")) {
    const int threshold = ToInt(parser.GetInt("threshold (% of features recongized)", 1, 100));
    parser.ExpectEnd();
    r.RecognitionConfidenceThreshold = threshold;
  } else if (parser.Match("color tolerance")) {
    const double tolerance = parser.GetNumber("tolerance value", 0, 100);
    parser.ExpectEnd();
    // A fraction is accepted but cut off: 12.7 is stored as 12.
    r.RecognitionColorTolerance = static_cast<int>(tolerance);
  } else if (parser.Match("color percentage")) {
    const double percentage = parser.GetNumber("percentage of screen area (%)", 0.1, 100);
    parser.ExpectEnd();
    r.RecognitionColorPercentage = static_cast<int>(percentage);
  } else {
    throw CAPIException(
        "Expected 'voice', 'linear velocity' (or 'v'), 'angular velocity' (or 'w'), 'power stopped', 'power moving', "
        "'collision detection', 'obstacle avoidance', 'confidence threshold', 'color tolerance', or 'color "
        "percentage'");
  }
  return "OK";
}

void CTextInterface::SetObstacleAvoidance(CAPIParser& parser) {
  CBehavior& r = m_record;
  const bool on = parser.GetOnOff(false);
  // Off takes no options, so ExpectEnd refuses text after it. On without options switches
  // avoidance on and keeps the earlier method, tolerance and distances.
  if (!on || parser.AtEnd()) {
    parser.ExpectEnd();
    r.MotionAvoidObstacles = on ? 1 : 0;
    return;
  }
  // Options in any order; stored together only when the whole line was read.
  int method = r.ObstacleAvoidanceMethod;
  // The locals start from the current settings, so an option that is not named keeps its value. If
  // one is named twice, the later one counts.
  int tolerance = r.ObstacleAvoidanceTolerance;
  int distance = r.ObstacleAvoidanceStandoffDistance;
  int percentage = r.ObstacleAvoidanceStandoffColorPercentage;
  while (!parser.AtEnd()) {
    if (parser.Match("method")) {
      const std::string word = parser.GetLowerToken("'intensity' or 'color'");
      if (word == "intensity") {
        method = behaviors::AVOID_METHOD_INTENSITY;
      } else if (word == "color") {
        method = behaviors::AVOID_METHOD_COLOR;
      } else {
        throw CAPIException("Expected 'intensity' or 'color'");
      }
    } else if (parser.Match("tolerance")) {
      tolerance = ToInt(parser.GetInt("tolerance value", 10, 80));
    } else if (parser.Match("disable distance")) {
      distance = ToInt(parser.GetInt("distance (cm)", 0, 500));
    } else if (parser.Match("disable percentage")) {
      percentage = ToInt(parser.GetInt("fraction of stop percentage (%)", 1, 100));
    } else {
      throw CAPIException("Expected 'method', 'tolerance', 'disable distance', or 'disable percentage'");
    }
    // Moves past blanks after an option, so that trailing ones do not send the loop looking for
    // another option.
    parser.SkipBlanks();
  }
  // Reached when no option was refused. In 'tolerance 40 method red' the bad method throws
  // earlier, and neither the tolerance nor the switch changes.
  r.MotionAvoidObstacles = 1;
  r.ObstacleAvoidanceMethod = method;
  r.ObstacleAvoidanceTolerance = tolerance;
  r.ObstacleAvoidanceStandoffDistance = distance;
  r.ObstacleAvoidanceStandoffColorPercentage = percentage;
}

std::uint16_t CTextInterface::ReadAPIAnalogInput(int input) {
  std::uint16_t value = 0;
  // Inputs are numbered through across boards of eight: input 11 is channel 3 of board 1. A failed
  // read throws, so the client gets an error instead of a partial list of values.
  if (!m_host->ReadAnalogInput(input / kChannelsPerBoard, input % kChannelsPerBoard, value)) {
    throw CAPIException("Error reading analog input");
  }
  return value;
}

std::string CTextInterface::OnAPIInput(CAPIParser& parser) {
  std::string reply = "OK";
  if (parser.Match("analog")) {
    // Without numbers the 16 inputs are read in order. The parser is still at its end afterwards,
    // so the loop below does not run.
    if (parser.AtEnd()) {
      for (int input = 0; input < kAnalogInputs; ++input) reply += " " + std::to_string(ReadAPIAnalogInput(input));
    }
    while (!parser.AtEnd()) {
      // Values are returned in the order asked, and a repeated number is read again: 'analog 3 3'
      // gives two readings.
      const int input = ToInt(parser.GetInt("input number", 0, kAnalogInputs - 1));
      reply += " " + std::to_string(ReadAPIAnalogInput(input));
      parser.SkipBlanks();
    }
  } else if (parser.Match("digital")) {
    parser.ExpectEnd();
    std::uint16_t bits = 0;
    if (!m_host->ReadDigitalInputs(bits)) throw CAPIException("Error reading digital input");
    // Written in hexadecimal without prefix or leading zeros: 31 becomes 1f.
    reply += platform::FormatC(16, " %x", static_cast<unsigned>(bits));
  } else {
    throw CAPIException("Expected 'analog' or 'digital'");
  }
  return reply;
}

std::string CTextInterface::OnAPIOutput(CAPIParser& parser) {
  if (!parser.Match("digital")) throw CAPIException("Expected 'digital'");
  // Limited to eight bits and read as hexadecimal, so 0f is 15. The outputs are written after the
  // end of the line was checked.
  const auto value = static_cast<std::uint16_t>(parser.GetHex("output value (hexadecimal)", 0, 0xff));
  parser.ExpectEnd();
  if (!m_host->WriteDigitalOutputs(value)) throw CAPIException("Error writing digital output");
  return "OK";
}

std::string CTextInterface::OnAPIObjects(CAPIParser& parser) {
  parser.ExpectEnd();
  // A reply of several lines cannot be returned as one, so OK and the names are sent directly and
  // the return value supplies the last line. With no objects the client sees OK and then the empty
  // line.
  Reply("OK");
  for (const std::string& name : m_host->ObjectNames()) Reply(name);
  return "";  // the empty line ends the list
}

std::string CTextInterface::OnAPIPosition(CAPIParser& parser) {
  parser.ExpectEnd();
  double x = 0.0;
  double y = 0.0;
  double heading = 0.0;
  m_host->RobotPose(x, y, heading);
  // The pose is sent with one decimal and the heading turned from radians into degrees: x = 12.34,
  // y = -5 and a quarter turn give 'OK 12.3 -5.0 90.0'.
  return platform::FormatC(1100, "OK %3.1f %3.1f %3.1f", x, y, heading * kDegreesPerRadian);
}

}  // namespace orvo::remote
