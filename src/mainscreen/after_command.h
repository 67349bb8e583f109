#pragma once

namespace morvel {

// What a command leaves the command loop to do next.
enum class AfterCommand { ListAgain, Wait, SwitchFile, EndVisit };

}  // namespace morvel
