#include "audio/ScannedAheadDeviceType.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace ambrel
{

// What the worker thread and the message thread share. The thread alone touches the type until it
// has scanned (the lists) or finished (the device made ahead too); it holds this to its end, so a
// worker given up keeps its type, and frees it should it ever return.
struct ScannedAheadDeviceType::Worker : private juce::AudioIODeviceType::Listener
{
    explicit Worker (std::unique_ptr<juce::AudioIODeviceType> typeToScan)
        : type (std::move (typeToScan))
    {
        type->addListener (this);
    }

    ~Worker() override
    {
        madeAhead.reset();
        type->removeListener (this);
    }

    static void run (std::shared_ptr<Worker> self)
    {
        self->type->scanForDevices();

        std::unique_lock lock (self->mutex);
        self->scanned = true;
        self->changed.notify_all();
        self->changed.wait (lock, [&] { return self->deviceAsked || self->closed; });

        if (! self->closed)
        {
            const auto output = self->outputName, input = self->inputName;
            lock.unlock();
            std::unique_ptr<juce::AudioIODevice> device (self->type->createDevice (output, input));
            lock.lock();
            self->madeAhead = std::move (device);
        }
        self->finished = true;
        self->changed.notify_all();
    }

    // The wrapped type's list changes (on the message thread) reach the device manager while the
    // type is still the owner's.
    void audioDeviceListChanged() override
    {
        if (owner != nullptr)
            owner->callDeviceChangeListeners();
    }

    std::unique_ptr<juce::AudioIODeviceType> type;
    std::unique_ptr<juce::AudioIODevice> madeAhead;
    ScannedAheadDeviceType* owner = nullptr; // message thread

    std::mutex mutex;
    std::condition_variable changed;
    bool scanned = false, finished = false;
    bool deviceAsked = false, closed = false; // closed: nothing more is to be made
    juce::String outputName, inputName;
    std::thread thread; // message thread: joined once finished, else let go
};

ScannedAheadDeviceType::ScannedAheadDeviceType (std::unique_ptr<juce::AudioIODeviceType> first, TypeMaker maker,
                                                std::chrono::milliseconds patienceToUse)
    : juce::AudioIODeviceType (first->getTypeName())
    , makeAnother (std::move (maker))
    , patience (patienceToUse)
    , separateInputsAndOutputs (first->hasSeparateInputsAndOutputs())
{
    startWorker (std::move (first));
}

ScannedAheadDeviceType::~ScannedAheadDeviceType()
{
    // A device made ahead that nobody took closes here.
    if (worker != nullptr)
        waitForWorker (true);
}

void ScannedAheadDeviceType::startWorker (std::unique_ptr<juce::AudioIODeviceType> type)
{
    firstScanTaken = false;
    if (type == nullptr)
        return;

    worker = std::make_shared<Worker> (std::move (type));
    worker->owner = this;
    worker->thread = std::thread (&Worker::run, worker);
}

bool ScannedAheadDeviceType::waitForWorker (bool everything)
{
    std::unique_lock lock (worker->mutex);
    if (everything && ! worker->deviceAsked)
    {
        worker->closed = true;
        worker->changed.notify_all();
    }

    if (worker->changed.wait_for (lock, patience, [&] { return everything ? worker->finished : worker->scanned; }))
    {
        firstScanTaken = true;
        if (everything)
        {
            lock.unlock();
            if (worker->thread.joinable())
                worker->thread.join(); // it has finished: only its return is left
        }
        return true;
    }

    // Whatever it was asked to make is not wanted any more.
    worker->closed = true;
    const bool listing = ! worker->scanned;
    lock.unlock();

    std::fprintf (stderr, "Parlune: %s the %s audio device%s took longer than %g s; going on without %s.\n",
                  listing ? "listing" : "opening", getTypeName().toRawUTF8(), listing ? "s" : "",
                  std::chrono::duration<double> (patience).count(), listing ? "them" : "it");
    std::fflush (stderr);

    worker->owner = nullptr;
    worker->thread.detach();
    worker.reset();
    firstScanTaken = false;
    return false;
}

juce::AudioIODeviceType* ScannedAheadDeviceType::scannedType() const
{
    return worker != nullptr && firstScanTaken ? worker->type.get() : nullptr;
}

void ScannedAheadDeviceType::scanForDevices()
{
    // After a worker was given up, the next scan starts over with a type of its own.
    if (worker == nullptr && makeAnother)
        startWorker (makeAnother());
    if (worker == nullptr)
        return;

    // The first scan is the worker's; a device asked for meanwhile goes on being made.
    if (! firstScanTaken)
    {
        waitForWorker (! worker->deviceAsked);
        return;
    }

    if (waitForWorker (true))
        worker->type->scanForDevices();
}

void ScannedAheadDeviceType::createAhead (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (worker == nullptr || firstScanTaken)
        return;

    const std::scoped_lock lock (worker->mutex);
    if (worker->deviceAsked || worker->closed)
        return;
    worker->outputName = outputDeviceName;
    worker->inputName = inputDeviceName;
    worker->deviceAsked = true;
    worker->changed.notify_all();
}

juce::StringArray ScannedAheadDeviceType::getDeviceNames (bool wantInputNames) const
{
    if (auto* type = scannedType())
        return type->getDeviceNames (wantInputNames);
    return {};
}

int ScannedAheadDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    if (auto* type = scannedType())
        return type->getDefaultDeviceIndex (forInput);
    return -1;
}

int ScannedAheadDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* type = scannedType())
        return type->getIndexOfDevice (device, asInput);
    return -1;
}

juce::AudioIODevice* ScannedAheadDeviceType::createDevice (const juce::String& outputDeviceName,
                                                           const juce::String& inputDeviceName)
{
    if (worker == nullptr || ! waitForWorker (true))
        return nullptr;

    if (auto ahead = std::move (worker->madeAhead);
        ahead != nullptr && outputDeviceName == worker->outputName && inputDeviceName == worker->inputName)
        return ahead.release();

    return worker->type->createDevice (outputDeviceName, inputDeviceName);
}

} // namespace ambrel
