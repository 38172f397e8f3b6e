// The route the namespace test builds: the program runs in the first
// namespace, two routers forward, the target is the last host. Every hop is
// named in the first namespace's hosts file.
#pragma once

struct NetnsHop {
    const char *name;
    const char *address; // the address the hop answers from
};

constexpr NetnsHop NETNS_HOPS[] = {
    {"Stockholm-gw1.netns.test", "10.201.1.2"},
    {"London-gw2.netns.test", "10.201.2.2"},
    {"newyork-end.netns.test", "10.201.3.2"},
};
constexpr int NETNS_HOP_COUNT = sizeof NETNS_HOPS / sizeof NETNS_HOPS[0];
constexpr const char *NETNS_TARGET = "10.201.3.2";
// The same chain over IPv6 (documentation addresses): subnet
// 2001:db8:201:N::/64 between namespaces N - 1 and N.
constexpr NetnsHop NETNS6_HOPS[] = {
    {"gw1.netns6.test", "2001:db8:201:1::2"},
    {"gw2.netns6.test", "2001:db8:201:2::2"},
    {"end.netns6.test", "2001:db8:201:3::2"},
};
constexpr const char *NETNS6_TARGET = "2001:db8:201:3::2";
// Beyond the target: the two routers forward 10.201.9.0/24 to the target,
// which drops it without a word (a blackhole route): from hop 3 on nothing
// answers.
constexpr const char *NETNS_SILENT_TARGET = "10.201.9.9";
// Set in the environment of the inner test run inside the first namespace.
constexpr const char *NETNS_INNER_FLAG = "HOPGLOBE_NETNS_ROUTE";
