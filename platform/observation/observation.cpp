#include "platform/observation/observation.h"

#include <atomic>
#include <set>

namespace kavro::observation {

namespace detail {

struct TrackerState {
    std::function<void()> onChange;
    std::uint64_t generation = 0;
    bool cancelled = false;
    // (registrar, field) pairs already recorded for this generation, so a field read twice in
    // one build calls back once.
    std::set<std::pair<std::uint64_t, int>> recorded;
};

}  // namespace detail

namespace {

// The innermost build being tracked on this thread; builds can nest (a view builds a child).
thread_local detail::TrackerState* currentTracker = nullptr;
thread_local std::weak_ptr<detail::TrackerState> currentTrackerOwner;

std::uint64_t nextRegistrarId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

}  // namespace

ObservationRegistrar::ObservationRegistrar() : id_(nextRegistrarId()) {}

ObservationRegistrar::~ObservationRegistrar() = default;

void ObservationRegistrar::access(int field) const {
    detail::TrackerState* tracker = currentTracker;
    if (tracker == nullptr || tracker->cancelled) {
        return;
    }
    if (!tracker->recorded.emplace(id_, field).second) {
        return;
    }
    auto& list = observers_[field];
    // Drop entries of trackers that are gone or have rebuilt since, so the list stays short.
    std::erase_if(list, [](const Observer& o) {
        auto state = o.tracker.lock();
        return !state || state->cancelled || state->generation != o.generation;
    });
    list.push_back(Observer{currentTrackerOwner, tracker->generation});
}

void ObservationRegistrar::didMutate(int field) {
    auto found = observers_.find(field);
    if (found == observers_.end()) {
        return;
    }
    // Detach the list first: a callback may rebuild and record new reads of this very field.
    std::vector<Observer> observers = std::move(found->second);
    observers_.erase(found);

    std::vector<std::shared_ptr<detail::TrackerState>> toNotify;
    for (const Observer& observer : observers) {
        auto state = observer.tracker.lock();
        if (state && !state->cancelled && state->generation == observer.generation) {
            toNotify.push_back(std::move(state));
        }
    }
    for (const auto& state : toNotify) {
        // An earlier callback may have cancelled or rebuilt this tracker.
        if (!state->cancelled && state->onChange) {
            auto onChange = state->onChange;
            onChange();
        }
    }

    // Trackers that did not rebuild still depend on the field; those that did have recorded
    // their new reads already.
    auto& list = observers_[field];
    for (const Observer& observer : observers) {
        auto state = observer.tracker.lock();
        if (state && !state->cancelled && state->generation == observer.generation) {
            list.push_back(observer);
        }
    }
    if (list.empty()) {
        observers_.erase(field);
    }
}

Tracker::Tracker(std::function<void()> onChange)
    : state_(std::make_shared<detail::TrackerState>()) {
    state_->onChange = std::move(onChange);
}

Tracker::~Tracker() {
    cancel();
}

void Tracker::cancel() {
    state_->cancelled = true;
    state_->recorded.clear();
}

void Tracker::setOnChange(std::function<void()> onChange) {
    state_->onChange = std::move(onChange);
}

Tracker::Scope::Scope(const std::shared_ptr<detail::TrackerState>& state)
    : previous_(currentTracker) {
    state->cancelled = false;
    ++state->generation;
    state->recorded.clear();
    previousOwner_ = currentTrackerOwner;
    currentTracker = state.get();
    currentTrackerOwner = state;
}

Tracker::Scope::~Scope() {
    currentTracker = previous_;
    currentTrackerOwner = previousOwner_;
}

ObservationTracking withObservationTracking(const std::function<void()>& apply,
                                            std::function<void()> onChange) {
    auto tracker = std::make_unique<Tracker>(nullptr);
    Tracker* raw = tracker.get();
    // One-shot: the first change cancels before calling back, so later changes are ignored.
    auto once = [raw, onChange = std::move(onChange)] {
        raw->cancel();
        if (onChange) {
            onChange();
        }
    };
    ObservationTracking handle(std::move(tracker));
    raw->setOnChange(std::move(once));
    raw->track(apply);
    return handle;
}

}  // namespace kavro::observation
