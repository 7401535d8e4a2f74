#pragma once

#include <functional>
#include <utility>

namespace kavro::observation {

// A two-way connection to a value that lives elsewhere: reading goes through `get` (and so is
// recorded by the owner's registrar), writing through `set` (an ordinary, comparing write).
template <typename T>
class Binding {
  public:
    Binding(std::function<T()> get, std::function<void(const T&)> set)
        : get_(std::move(get)), set_(std::move(set)) {}

    T get() const { return get_(); }
    void set(const T& value) const { set_(value); }

  private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
};

}  // namespace kavro::observation
