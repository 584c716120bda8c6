#pragma once
// The refusals of logins per client address, shared by the remote-control server and the text
// command server, which answer each refusal only after a delay that doubles with the refusals
// the address has had; a successful login forgets the address. At
// most kMaxRememberedAddresses addresses are kept (the lowest is forgotten first). Any thread.

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

namespace orvo::remote {

// Equal digests, in a time that does not depend on where they first differ.
bool DigestsEqual(std::string_view expected, std::string_view given);

class CLoginBackoff {
 public:
  static constexpr std::size_t kMaxRememberedAddresses = 1024;
  // Counts one more refusal of the address; the refusals it has had, this one included.
  std::uint32_t Refuse(in_addr_t address);
  void Forget(in_addr_t address);
  std::uint32_t Refusals(in_addr_t address) const;

 private:
  mutable std::mutex m_lock;
  std::map<in_addr_t, std::uint32_t> m_refusals;
};

}  // namespace orvo::remote
