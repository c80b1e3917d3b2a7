// Hash map from a non-negative 64-bit key to a double, for sparse assembly.
//
// Open addressing with linear probing in one flat array: an insert or lookup
// touches one or two cache lines and allocates nothing until the table grows,
// and `clear` keeps the table for the next assembly. A reference returned by
// operator[] stays valid until the next insertion of a new key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plm {

class KeyMap {
public:
    KeyMap() = default;
    KeyMap(const KeyMap&) = default;
    KeyMap& operator=(const KeyMap&) = default;
    // A moved-from map is empty.
    KeyMap(KeyMap&& o) noexcept { *this = std::move(o); }
    KeyMap& operator=(KeyMap&& o) noexcept {
        if (this != &o) {
            slots_ = std::move(o.slots_);
            size_ = std::exchange(o.size_, 0);
            shift_ = std::exchange(o.shift_, 64);
            o.slots_.clear();
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t bucket_count() const { return slots_.size(); }

    // The value of `key` (>= 0), inserted as 0.0 when absent.
    double& operator[](int64_t key) {
        if ((size_ + 1) * 10 > slots_.size() * 7) grow();
        std::size_t i = home(key);
        for (;;) {
            Slot& s = slots_[i];
            if (s.key == key) return s.value;
            if (s.key == kEmpty) {
                s.key = key;
                s.value = 0.0;
                ++size_;
                return s.value;
            }
            i = (i + 1) & (slots_.size() - 1);
        }
    }

    // Null when absent.
    const double* find(int64_t key) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.key == key) return &s.value;
            if (s.key == kEmpty) return nullptr;
        }
    }

    // Empties the map and keeps the table.
    void clear() {
        if (size_ == 0) return;
        for (Slot& s : slots_) s.key = kEmpty;
        size_ = 0;
    }

    // f(key, value) for every entry, in table order.
    template <class F>
    void for_each(F&& f) const {
        for (const Slot& s : slots_)
            if (s.key != kEmpty) f(s.key, s.value);
    }
    template <class F>
    void for_each(F&& f) {
        for (Slot& s : slots_)
            if (s.key != kEmpty) f(s.key, s.value);
    }

    // Drops every entry whose value is exactly 0.0 (a NaN stays).
    void erase_zeros() {
        std::vector<Slot> kept;
        kept.reserve(size_);
        for (const Slot& s : slots_)
            if (s.key != kEmpty && s.value != 0.0) kept.push_back(s);
        if (kept.size() == size_) return;
        clear();
        for (const Slot& s : kept) (*this)[s.key] = s.value;
    }

private:
    struct Slot {
        int64_t key;
        double value;
    };
    static constexpr int64_t kEmpty = -1;

    // Fibonacci hashing: the top bits of key * 2^64/phi.
    std::size_t home(int64_t key) const {
        return static_cast<std::size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        const std::size_t cap = old.empty() ? 8 : old.size() * 2;
        slots_.assign(cap, Slot{kEmpty, 0.0});
        shift_ = 64;
        for (std::size_t c = cap; c > 1; c >>= 1) --shift_;
        size_ = 0;
        for (const Slot& s : old)
            if (s.key != kEmpty) (*this)[s.key] = s.value;
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    int shift_ = 64;
};

}  // namespace plm
