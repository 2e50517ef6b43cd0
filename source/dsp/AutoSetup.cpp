#include "dsp/AutoSetup.h"

AutoSetupResult decideAutoSetup (const std::vector<AutoHeard>& heard, const AutoSetupSettings&)
{
    AutoSetupResult r;
    r.valid = true;
    r.failure = AutoSetupFailure::silence;
    if (! heard.empty())
        r.secondsHeard = heard.front().seconds;
    return r;
}

AutoHeard listenOffline (const float*, int numSamples, double rate, const AutoSetupSettings&, float lowCutHz,
                         float highCutHz)
{
    AutoHeard h;
    h.lowCutHz = lowCutHz;
    h.highCutHz = highCutHz;
    h.seconds = rate > 0.0 ? numSamples / rate : 0.0;
    return h;
}

AutoSetupResult runAutoSetup (const float* recording, int numSamples, double rate, const AutoSetupSettings& current)
{
    return decideAutoSetup ({ listenOffline (recording, numSamples, rate, current, current.lowCutHz, current.highCutHz) },
                            current);
}
