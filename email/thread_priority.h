#pragma once
// Background threads of the email library run one step below normal priority.

namespace orvo::email {

// Lowers the calling thread's priority by one nice step; false when the system refused.
bool LowerCurrentThreadPriority();

}  // namespace orvo::email
