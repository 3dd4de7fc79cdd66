#pragma once

namespace zelmo::test
{

// A TCP port of 127.0.0.1 that was free a moment ago (bound, read, released):
// for a server a test starts, or for a port where nothing listens.
int freeLocalPort();

} // namespace zelmo::test
