#include "app/NetworkWatch.h"

// Nothing here tells of the network or of sleep: the channel keeps to its tick alone.
std::unique_ptr<NetworkWatch> createNetworkWatch()
{
    return std::make_unique<NetworkWatch>();
}
