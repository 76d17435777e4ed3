// A thread body: WorkerThread runs Run() on a thread of its own.
#pragma once

class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void Run() = 0;
};
