#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// Per-field change tracking for observable models, on one thread (the main thread).
//
// A model owns an ObservationRegistrar and names its fields with small integers. Its getters
// call access(field); its setters compare and, only when the value really changes, store the
// new value inside withMutation(field, ...). Readers run their build inside a tracking scope
// (withObservationTracking or a Tracker); every field read in that scope, through any
// registrar, becomes a dependency, and a later change of exactly those fields calls back.
// Fields the build did not read never call back.
//
// Callbacks run synchronously right after the new value is stored, so a rebuild started from
// the callback already reads the new value.
namespace kavro::observation {

namespace detail {
struct TrackerState;
}

class ObservationRegistrar {
  public:
    ObservationRegistrar();
    ~ObservationRegistrar();
    ObservationRegistrar(const ObservationRegistrar&) = delete;
    ObservationRegistrar& operator=(const ObservationRegistrar&) = delete;

    // Records a read of `field` in the innermost tracking scope, if there is one.
    void access(int field) const;

    // Runs `mutate` (which stores the new value), then calls back every tracker whose current
    // build read `field`. Call it only for a write that changes the value.
    template <typename Mutate>
    void withMutation(int field, Mutate&& mutate) {
        std::forward<Mutate>(mutate)();
        didMutate(field);
    }

  private:
    struct Observer {
        std::weak_ptr<detail::TrackerState> tracker;
        std::uint64_t generation = 0;
    };

    void didMutate(int field);

    std::uint64_t id_;
    mutable std::unordered_map<int, std::vector<Observer>> observers_;
};

// Tracks the fields read by successive builds and calls `onChange` whenever one of the fields
// read by the latest build changes. Each track() replaces the dependencies of the build before.
// Destroying or cancelling the tracker stops all callbacks.
class Tracker {
  public:
    explicit Tracker(std::function<void()> onChange);
    ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    template <typename Build>
    decltype(auto) track(Build&& build) {
        Scope scope(state_);
        return std::forward<Build>(build)();
    }

    // Forgets every dependency; no callback comes until the next track().
    void cancel();

    void setOnChange(std::function<void()> onChange);

  private:
    class Scope {
      public:
        explicit Scope(const std::shared_ptr<detail::TrackerState>& state);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        detail::TrackerState* previous_;
        std::weak_ptr<detail::TrackerState> previousOwner_;
    };

    std::shared_ptr<detail::TrackerState> state_;
};

// The one-shot form: runs `apply`, and on the first change of any field it read calls
// `onChange` once, after which nothing more is tracked. Keep the returned handle alive for as
// long as the callback may run; destroying it cancels the observation.
class [[nodiscard]] ObservationTracking {
  public:
    ObservationTracking() = default;
    explicit ObservationTracking(std::unique_ptr<Tracker> tracker) : tracker_(std::move(tracker)) {}

    void cancel() { tracker_.reset(); }

  private:
    std::unique_ptr<Tracker> tracker_;
};

ObservationTracking withObservationTracking(const std::function<void()>& apply,
                                            std::function<void()> onChange);

}  // namespace kavro::observation
