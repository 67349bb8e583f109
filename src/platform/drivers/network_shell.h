#pragma once
// The NetWare shell: a hook on INT 21h that answers function E3h (the bindery services) and
// hands every other function on to the handler it found at load time.
//
// E3h takes a request packet at DS:SI (a word: the length of what follows; a byte: the
// sub-function) and a reply buffer at ES:DI (a word: the room that follows), and returns a
// status in AL. The shell serves sub-function 46h, get bindery access level: the reply's
// length word stays, then the access-level byte and the 4-byte object number, high byte first
// as the bindery numbers objects. A station that has not logged in gets access level 0 and
// object number 0. Status 00h is success; a request for another sub-function, a request too
// short to hold the sub-function or a reply with room for less than 5 bytes gets FFh (bindery
// failure) and the reply is not touched.
//
// Without the shell, DOS answers E3h as any function it does not have: AL = 0, the reply
// untouched.
//
// A log-in can happen at any time after start (the host or a test calls NetworkLogIn): it only
// changes the shell's block, so the next E3h call sees it.
#include <cstddef>
#include <cstdint>

#include "platform/drivers/upper_memory.h"
#include "platform/machine/machine.h"

namespace drivers {

constexpr uint8_t BinderyServices = 0xE3;  // AH
constexpr uint8_t GetBinderyAccessLevel = 0x46;
constexpr uint8_t BinderySuccess = 0x00;
constexpr uint8_t BinderyFailure = 0xFF;
constexpr uint16_t AccessLevelReplyBytes = 5;
constexpr uint8_t LoggedInAccessLevel = 0x11;  // read and write as a logged-in object

#pragma pack(push, 1)
// The shell's block, at NetworkShellSegment:0000.
struct NetworkShellBlock {
  uint8_t entry[EntryBytes];  // 00h: the INT 21h hook's stub
  char signature[4];          // 10h: "NETX" once the shell is loaded
  machine::FarPtr nextInt21;  // 14h: the handler every other function goes on to
  uint8_t accessLevel;        // 18h
  uint8_t objectNumber[4];    // 19h: high byte first; 0 = not logged in
};
#pragma pack(pop)
static_assert(offsetof(NetworkShellBlock, signature) == 0x10);
static_assert(offsetof(NetworkShellBlock, nextInt21) == 0x14);
static_assert(offsetof(NetworkShellBlock, accessLevel) == 0x18);
static_assert(offsetof(NetworkShellBlock, objectNumber) == 0x19);
static_assert(sizeof(NetworkShellBlock) == 0x1D);

constexpr machine::FarPtr NetworkShellEntry{NetworkShellSegment, 0x0000};

NetworkShellBlock& NetworkShellState(machine::Memory& mem);
const NetworkShellBlock& NetworkShellState(const machine::Memory& mem);
bool NetworkShellLoaded(const machine::Memory& mem);

// Hooks INT 21h over whatever handler is there (DOS's, at boot), logged out. Loading it a
// second time changes nothing.
void InstallNetworkShell(machine::Machine& m);

// The station logs in as the object (not 0), or logs out. False, and nothing changed, when no
// shell is loaded or the object number is 0.
bool NetworkLogIn(machine::Machine& m, uint32_t objectNumber);
bool NetworkLogOut(machine::Machine& m);

}  // namespace drivers
