// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// One engine session held across many values. The engine counts its starts and keeps a
// process's changes together until its last stop: a start held around several values
// makes them one session, stored together at the end, or not at all.
#pragma once

namespace dbe {

class Engine;

class HeldSession {
 public:
  virtual ~HeldSession() = default;
  // Starts the engine and keeps it started. Throws EDBEngineError when it cannot start.
  virtual void begin() = 0;
  // The last stop: stores every change made since begin(). Throws EDBEngineError when
  // the engine stored nothing.
  virtual void commit() = 0;
  // Ends the session so that none of its changes is stored.
  virtual void abandon() noexcept = 0;
};

// The held session on the engine link.
class EngineHeldSession : public HeldSession {
 public:
  explicit EngineHeldSession(Engine& engine) : engine_(engine) {}
  ~EngineHeldSession() override { abandon(); }
  EngineHeldSession(const EngineHeldSession&) = delete;
  EngineHeldSession& operator=(const EngineHeldSession&) = delete;

  void begin() override;
  void commit() override;
  void abandon() noexcept override;

 private:
  Engine& engine_;
  bool held_ = false;
};

// Holds `session` for the length of a scope: a scope left without commit() stores none
// of the changes made within it.
class HeldSessionScope {
 public:
  explicit HeldSessionScope(HeldSession& session) : session_(session) { session_.begin(); }
  ~HeldSessionScope() { session_.abandon(); }  // nothing left to end after a commit
  HeldSessionScope(const HeldSessionScope&) = delete;
  HeldSessionScope& operator=(const HeldSessionScope&) = delete;

  void commit() { session_.commit(); }

 private:
  HeldSession& session_;
};

}  // namespace dbe
