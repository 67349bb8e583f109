#pragma once

namespace morvel {

class Morvel;

// Every visit starts from the default colours; the M option then applies the monochrome set.
void SetDefaultColours(Morvel& m);
void MonoColours(Morvel& m);

}  // namespace morvel
