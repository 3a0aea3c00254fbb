// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// How the engine library and the configuration service speak on the system bus. One
// object, two methods:
//   Apply(s store, a(xssss) changes, s program) -> (q status, x session)
//     each change: entry id, node path, entry name, value read, value to store; the
//     answer's session is the history entry's id, 0 when no value changed.
//   Publish(s store) -> (q status)
//     makes the store and its published copy when they are missing.
// `store` is the store's path as the caller's machine registry names it: a service keeps
// only the store its own registry names and answers DBIERR_SERVICE_UNREACHABLE for another,
// so that a local tree's change never reaches the system's store.
// A refused change is a status in the answer, never a bus error, so that the engine's
// caller gets the engine's own statuses.
#pragma once

namespace enginelib::service {

constexpr const char *kBusName = "org.ravelstone.Config1";
constexpr const char *kObjectPath = "/org/ravelstone/Config1";
constexpr const char *kInterface = "org.ravelstone.Config1";
constexpr const char *kApply = "Apply";
constexpr const char *kPublish = "Publish";
constexpr const char *kApplySignature = "sa(xssss)s";
constexpr const char *kChangeSignature = "(xssss)";
// The polkit action that authorizes a change.
constexpr const char *kChangeAction = "org.ravelstone.config.change";
// How long a request may wait for its answer: long enough for a person to type an
// administrator's password into their polkit agent.
constexpr unsigned long long kAnswerWaitMicroseconds = 300ull * 1000 * 1000;

}  // namespace enginelib::service
