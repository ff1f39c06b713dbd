#pragma once

namespace storage {

// The numbered kinds a storage factory makes: lowest to highest, and the one
// an unknown number falls back to.
struct StorageKinds {
    int lowest;
    int defaultKind;
    int highest;

    constexpr int known(int kind) const { return kind < lowest || kind > highest ? defaultKind : kind; }
};

}  // namespace storage
