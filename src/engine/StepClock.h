#pragma once

#include <chrono>

namespace gk::engine {

// Adds the time from its making to its end to one step's figure: a bulk job's steps, to see
// where its time goes.
class StepClock {
public:
    explicit StepClock(double& into) : m_into(into), m_start(std::chrono::steady_clock::now()) {}
    ~StepClock() { m_into += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    StepClock(const StepClock&) = delete;
    StepClock& operator=(const StepClock&) = delete;

private:
    double& m_into;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace gk::engine
