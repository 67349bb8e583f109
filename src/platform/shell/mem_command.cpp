// MEM: a walk of the memory control blocks from the first one, which function 52h gives; the
// blocks are read in memory as any memory lister reads them.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/memory_blocks.h"
#include "platform/dos/psp.h"
#include "platform/shell/commands.h"

namespace shell {

namespace {

namespace mcb = dos::mcb;

constexpr std::string_view Heading =
    "\n"
    "Segment  Owner     Use               Bytes  Paragraphs\n"
    "-------  --------  -----------  ----------  ----------\n";
constexpr std::string_view Damaged = "Memory control blocks damaged\n";
constexpr int MaxBlocks = 4096;  // more than 1 MiB of one-paragraph blocks: a chain that loops

// Who owns a block: free, DOS (its own owner number, or its PSP below the first block), or a
// program by the name in its PSP's block, else by the PSP's segment.
std::string OwnerName(const machine::Memory& mem, uint16_t owner, uint16_t firstMcb) {
  if (owner == mcb::FreeOwner) return "free";
  if (owner == mcb::DosOwner || owner <= firstMcb) return "DOS";
  const mcb::Mcb& block = mem.At<mcb::Mcb>({uint16_t(owner - 1), 0});
  std::string name(block.name, strnlen(block.name, sizeof block.name));
  name.erase(name.find_last_not_of(' ') + 1);
  if (!name.empty()) return name;
  char segment[8];
  std::snprintf(segment, sizeof segment, "%04X", owner);
  return segment;
}

// What a block holds, as its owner's PSP tells: the program itself, its environment, or other data.
std::string UseOf(const machine::Memory& mem, uint16_t segment, uint16_t owner, uint16_t firstMcb) {
  if (owner == mcb::FreeOwner) return "";
  if (owner == mcb::DosOwner || owner <= firstMcb) return "System";
  if (segment == owner) return "Program";
  if (segment == mem.At<dos::Psp>({owner, 0}).environment) return "Environment";
  return "Data";
}

std::string BytesLine(const char* what, uint32_t paragraphs) {
  char line[80];
  std::snprintf(line, sizeof line, "%10u bytes (%u paragraphs) %s\n", paragraphs * 16, paragraphs, what);
  return line;
}

}  // namespace

void Mem(DosCalls& dos, const Arguments& args) {
  if (auto bad = UnknownSwitch(args)) return dos.Say("Invalid switch - " + *bad + "\n");
  if (!args.words.empty()) return dos.Say("Too many parameters - " + args.words[0] + "\n");
  const machine::Memory& mem = dos.machine().memory();
  uint16_t firstMcb = dos.FirstMcb();
  dos.Say(Heading);
  uint32_t freeParagraphs = 0;
  uint16_t at = firstMcb;
  for (int blocks = 0;; ++blocks) {
    const mcb::Mcb& block = mem.At<mcb::Mcb>({at, 0});
    if ((block.type != mcb::Middle && block.type != mcb::Last) || blocks == MaxBlocks)
      return dos.Say(Damaged);
    uint16_t segment = uint16_t(at + 1);
    char line[80];
    std::snprintf(line, sizeof line, "   %04X  %-8s  %-11s  %10u  %10u\n", segment,
                  OwnerName(mem, block.owner, firstMcb).c_str(),
                  UseOf(mem, segment, block.owner, firstMcb).c_str(), uint32_t(block.size) * 16, block.size);
    dos.Say(line);
    if (block.owner == mcb::FreeOwner) freeParagraphs += block.size;
    if (block.type == mcb::Last) break;
    at = uint16_t(segment + block.size);
  }
  dos.Say("\n");
  dos.Say(BytesLine("free", freeParagraphs));
  dos.Say(BytesLine("in the largest free block", dos.LargestFreeBlock()));
}

}  // namespace shell
