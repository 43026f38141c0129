#pragma once

namespace tidemark::test {

// Moves this process into a mount namespace of its own, so that what it mounts vanishes with it
// and is seen by no one else; false where that cannot be done (not root, no namespaces).
bool enterPrivateMounts();

} // namespace tidemark::test
