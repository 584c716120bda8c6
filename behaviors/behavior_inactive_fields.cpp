// "Save only active fields": the fields that a behaviour's switches and choices leave unused
// take the default record's values, so that they are not written. The rules run in order; a
// later rule sees the fields that an earlier one reset.

#include "behaviors/behavior.h"

namespace orvo::behaviors {

void CBehavior::ResetInactiveFields(const CBehavior& defaults) {
  const auto reset = [&](auto... fields) { ((this->*fields = defaults.*fields), ...); };
  using B = CBehavior;

  // 1. The sight condition and its type.
  if (ConditionSight == 0) reset(&B::SightType);

  // 2. The sight settings of the other types. The colour finder's tolerance and percentage
  // also serve a move that turns or drives toward a colour, which keeps them.
  const bool moveTowardColor = ActionMove != 0 &&
                               (MoveType == MOVE_ROTATE_TOWARD || MoveType == MOVE_DRIVE_TOWARD) &&
                               MoveTowardColor != -1;
  if (SightType != SIGHT_COLOR) {
    reset(&B::SightColor);
    if (!moveTowardColor) reset(&B::RecognitionColorTolerance, &B::RecognitionColorPercentage);
  }
  if (SightType != SIGHT_OBJECT) reset(&B::SightObjectName, &B::RecognitionConfidenceThreshold);
  if (SightType != SIGHT_MOTION) {
    reset(&B::RecognitionMotionTolerance, &B::RecognitionMotionPercentage);
  }

  // 3. The other conditions.
  if (ConditionSound == 0) reset(&B::SoundLevel, &B::SoundRecognize);
  if (ConditionTime == 0) {
    reset(&B::TimeHours, &B::TimeMinutes, &B::TimeModifier, &B::TimeRepeatInterval);
  }
  if (ConditionReceive == 0) reset(&B::ReceiveSender, &B::ReceiveSubject, &B::ReceiveBody);
  if (ConditionSequence == 0) reset(&B::SequenceAfter);

  // 4. The move and the speeds its type does not use.
  if (ActionMove == 0) reset(&B::MoveType);
  switch (MoveType) {
    case -1:
      reset(&B::MoveTowardColor, &B::MoveTowardObjectName, &B::MoveStopDistance,
            &B::MoveStopDistanceUnits, &B::MoveDistance, &B::MoveDistanceUnits,
            &B::MoveDirection);
      reset(&B::MotionAngularFixed, &B::MotionAngularFaceColor, &B::MotionAngularDriveToColor,
            &B::MotionAngularFaceObject, &B::MotionAngularDriveToObject, &B::MotionLinearFixed,
            &B::MotionLinearDriveToColor, &B::MotionLinearDriveToObject);
      reset(&B::MotionPowerMoving, &B::MotionPowerStopped, &B::MotionDetectCollisions,
            &B::MotionDetectBumpSensitivity, &B::MotionAvoidObstacles);
      break;
    case MOVE_ROTATE_TOWARD:
      reset(&B::MoveStopDistance, &B::MoveStopDistanceUnits, &B::MoveDistance,
            &B::MoveDistanceUnits, &B::MoveDirection, &B::MotionAngularFixed);
      if (MoveTowardColor == -1) reset(&B::MotionAngularFaceColor);
      reset(&B::MotionAngularDriveToColor);
      if (MoveTowardObjectName.empty()) reset(&B::MotionAngularFaceObject);
      reset(&B::MotionAngularDriveToObject, &B::MotionLinearFixed, &B::MotionLinearDriveToColor,
            &B::MotionLinearDriveToObject);
      break;
    case MOVE_DRIVE_TOWARD:
      reset(&B::MoveDistance, &B::MoveDistanceUnits, &B::MoveDirection, &B::MotionAngularFixed,
            &B::MotionAngularFaceColor, &B::MotionAngularFaceObject, &B::MotionLinearFixed);
      if (MoveTowardColor == -1) reset(&B::MotionAngularDriveToColor, &B::MotionLinearDriveToColor);
      if (MoveTowardObjectName.empty()) {
        reset(&B::MotionAngularDriveToObject, &B::MotionLinearDriveToObject);
      }
      break;
    case MOVE_FIXED:
      reset(&B::MoveTowardColor, &B::MoveTowardObjectName, &B::MoveStopDistance,
            &B::MoveStopDistanceUnits);
      if (MoveDirection != DIRECTION_RIGHT && MoveDirection != DIRECTION_LEFT) {
        reset(&B::MotionAngularFixed);
      }
      reset(&B::MotionAngularFaceColor, &B::MotionAngularDriveToColor,
            &B::MotionAngularFaceObject, &B::MotionAngularDriveToObject);
      if (MoveDirection != DIRECTION_FORWARD && MoveDirection != DIRECTION_BACKWARD) {
        reset(&B::MotionLinearFixed);
      }
      reset(&B::MotionLinearDriveToColor, &B::MotionLinearDriveToObject);
      break;
    default:
      break;
  }

  // 5. Obstacle avoidance.
  if (MotionAvoidObstacles == 0) {
    reset(&B::ObstacleAvoidanceMethod, &B::ObstacleAvoidanceTolerance,
          &B::ObstacleAvoidanceStandoffDistance, &B::ObstacleAvoidanceStandoffColorPercentage);
  }

  // 6. Play, run and send.
  if (ActionPlay == 0) reset(&B::PlayFileName, &B::PlaySpeakPhrase);
  if (PlaySpeakPhrase.empty()) reset(&B::SoundTTSVoice);
  if (ActionRun == 0) reset(&B::RunFileName);
  if (ActionSend == 0) reset(&B::SendTo, &B::SendSubject, &B::SendBody);

  // 7. Record.
  if (ActionRecord == 0) reset(&B::RecordType);
  if (RecordType == -1) {
    reset(&B::RecordSaveToFile, &B::RecordFileName, &B::RecordSendEmail,
          &B::RecordEmailAddress, &B::RecordDuration);
  }
  if (RecordType == RECORD_PHOTO) reset(&B::RecordDuration);
  if (RecordType == RECORD_PHOTO || RecordType == RECORD_VIDEO) {
    if (RecordSaveToFile == 0) reset(&B::RecordFileName);
    if (RecordSendEmail == 0) reset(&B::RecordEmailAddress);
  }

  // 8. The video and photo options.
  if (RecordType != RECORD_VIDEO) {
    reset(&B::VideoAutoSequence, &B::VideoHorizontalResolution, &B::VideoVerticalResolution,
          &B::VideoResolution, &B::VideoSequence, &B::VideoFramesPerSecond, &B::VideoCompressor,
          &B::VideoSetDataRate, &B::VideoDataRate, &B::VideoSetQuality, &B::VideoQuality,
          &B::VideoSetKeyframeRate, &B::VideoKeyframeRate);
  }
  if (RecordType != RECORD_PHOTO) {
    reset(&B::PhotoAutoSequence, &B::PhotoFormat, &B::PhotoHorizontalResolution,
          &B::PhotoVerticalResolution, &B::PhotoJpgQuality, &B::PhotoJpgSmoothing,
          &B::PhotoResolution, &B::PhotoSequence);
  }

  // 9. A behaviour with nothing switched on has no re-run rule.
  const bool anythingOn = ConditionSight != 0 || ConditionSound != 0 || ConditionTime != 0 ||
                          ConditionReceive != 0 || ConditionSequence != 0 || ActionMove != 0 ||
                          ActionPlay != 0 || ActionRun != 0 || ActionSend != 0 ||
                          ActionRecord != 0;
  if (!anythingOn) reset(&B::AllowRerun, &B::Holdoff);
}

}  // namespace orvo::behaviors
