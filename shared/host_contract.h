#pragma once

// Everything the extensions exchange with the host app, in one place: the store keys, the
// route names left for it, and the deep links they open. The README's "For host-app
// developers" section documents each value's form, writer and reader.

namespace kavro::contract {

// Store keys (byte strings in the shared key-value domain).
inline constexpr const char* snapshotKey = "kavro_widget_snapshot_v1";
inline constexpr const char* completedTaskIDsKey = "kavro_ext_completed_task_ids_v1";
inline constexpr const char* toggledHabitIDsKey = "kavro_ext_toggled_habit_ids_v1";
inline constexpr const char* pendingDeepLinkKey = "kavro_ext_pending_deeplink_v1";
inline constexpr const char* requestedFocusMinutesKey = "kavro_ext_requested_focus_minutes_v1";
inline constexpr const char* pendingCapturesKey = "kavro_ext_pending_captures_v1";

// Routes left under pendingDeepLinkKey for the host app to act on when it comes up.
inline constexpr const char* focusRoute = "focus";
inline constexpr const char* captureRoute = "capture";
inline constexpr const char* askRoute = "ask";

// Bounds of the focus length left under requestedFocusMinutesKey.
inline constexpr int minimumFocusMinutes = 5;
inline constexpr int maximumFocusMinutes = 180;

// Deep links handled by the host app.
inline constexpr const char* workspaceURL = "kavro://workspace";
inline constexpr const char* askURL = "kavro://ask";
inline constexpr const char* captureURL = "kavro://capture";
inline constexpr const char* taskURLPrefix = "kavro://task/";  // followed by a task id, as stored
inline constexpr const char* askQueryURLPrefix = "kavro://ask?q=";  // followed by the encoded note

}  // namespace kavro::contract
