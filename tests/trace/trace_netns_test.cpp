// A real multi-hop route: a chain of network namespaces joined by veth
// pairs, built and removed by the test. Only these namespace addresses are
// traced. Needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN); skips otherwise.
#include <cerrno>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "trace/netns_route.h"

namespace {

constexpr int NAMESPACES = 4; // program, router, router, target

class NamespaceChain {
public:
    NamespaceChain()
    {
        std::string tag = std::to_string(getpid());
        for (int i = 0; i < NAMESPACES; i++)
            names_.push_back("hgtrace" + tag + "n" + std::to_string(i));
        hosts_dir_ = "/etc/netns/" + names_[0];
    }
    ~NamespaceChain()
    {
        for (const std::string &name : created_)
            run_command("ip", {"netns", "del", name});
        run_command("rm", {"-rf", hosts_dir_});
        if (made_netns_dir_)
            rmdir("/etc/netns");
    }

    // Empty on success, else what failed.
    std::string create_first()
    {
        RunResult made = run_command("ip", {"netns", "add", names_[0]});
        if (made.exit_code != 0)
            return made.err;
        created_.push_back(names_[0]);
        return "";
    }

    // Links namespace i to i + 1 over subnet 10.201.(i+1).0/24, .1 on the
    // left, .2 on the right (IPv6: 2001:db8:201:(i+1)::/64, ::1 and ::2);
    // routers forward and answer without rate limit.
    std::string build(bool ipv6 = false)
    {
        for (int i = 1; i < NAMESPACES; i++) {
            if (!ip({"netns", "add", names_[i]}))
                return failure_;
            created_.push_back(names_[i]);
        }
        // A router forwards a packet to the next hop once it has asked for
        // that hop's link-layer address, and it asks from its link-local
        // address, which stays "tentative" for one to two seconds of
        // duplicate address detection (longer on a busy machine). Three
        // unanswered asks a second apart and the router gives up: the hop
        // reads "!H" and the trace ends there. No detection in these
        // namespaces: every interface set up here gets the namespace's
        // defaults, and no address is tentative.
        if (ipv6)
            for (const std::string &name : names_)
                if (!ip({"netns", "exec", name, "sysctl", "-q", "-w",
                         "net.ipv6.conf.all.accept_dad=0", "net.ipv6.conf.default.accept_dad=0"}))
                    return failure_;
        std::string tag = std::to_string(getpid());
        for (int i = 0; i < NAMESPACES; i++)
            if (!ip({"-n", names_[i], "link", "set", "lo", "up"}))
                return failure_;
        for (int i = 0; i + 1 < NAMESPACES; i++) {
            std::string left = "hg" + tag + "l" + std::to_string(i);
            std::string right = "hg" + tag + "r" + std::to_string(i);
            std::string subnet = ipv6 ? "2001:db8:201:" + std::to_string(i + 1) + "::"
                                      : "10.201." + std::to_string(i + 1) + ".";
            std::string prefix = ipv6 ? "/64" : "/24";
            // No duplicate address detection: the address answers at once.
            std::vector<std::string> no_wait;
            if (ipv6)
                no_wait.push_back("nodad");
            if (!ip({"link", "add", left, "type", "veth", "peer", "name", right}) ||
                !ip({"link", "set", left, "netns", names_[i]}) ||
                !ip({"link", "set", right, "netns", names_[i + 1]}) ||
                !ip(join({"-n", names_[i], "addr", "add", subnet + "1" + prefix, "dev", left},
                         no_wait)) ||
                !ip(join({"-n", names_[i + 1], "addr", "add", subnet + "2" + prefix, "dev", right},
                         no_wait)) ||
                !ip({"-n", names_[i], "link", "set", left, "up"}) ||
                !ip({"-n", names_[i + 1], "link", "set", right, "up"}))
                return failure_;
        }
        if (ipv6) {
            if (!ip({"-6", "-n", names_[0], "route", "add", "default", "via",
                     "2001:db8:201:1::2"}) ||
                !ip({"-6", "-n", names_[1], "route", "add", "2001:db8:201:3::/64", "via",
                     "2001:db8:201:2::2"}) ||
                !ip({"-6", "-n", names_[2], "route", "add", "2001:db8:201:1::/64", "via",
                     "2001:db8:201:2::1"}) ||
                !ip({"-6", "-n", names_[3], "route", "add", "default", "via", "2001:db8:201:3::1"}))
                return failure_;
            for (int i = 1; i < NAMESPACES; i++)
                if (!ip({"netns", "exec", names_[i], "sysctl", "-q", "-w",
                         "net.ipv6.conf.all.forwarding=1", "net.ipv6.icmp.ratelimit=0"}))
                    return failure_;
            std::string settled = wait_for_addresses();
            if (!settled.empty())
                return settled;
        } else {
            if (!ip({"-n", names_[0], "route", "add", "default", "via", "10.201.1.2"}) ||
                !ip({"-n", names_[1], "route", "add", "10.201.3.0/24", "via", "10.201.2.2"}) ||
                !ip({"-n", names_[2], "route", "add", "10.201.1.0/24", "via", "10.201.2.1"}) ||
                !ip({"-n", names_[3], "route", "add", "default", "via", "10.201.3.1"}))
                return failure_;
            for (int i = 1; i < NAMESPACES; i++)
                if (!ip({"netns", "exec", names_[i], "sysctl", "-q", "-w", "net.ipv4.ip_forward=1",
                         "net.ipv4.icmp_ratelimit=0"}))
                    return failure_;
            // The silent subnet behind the target (NETNS_SILENT_TARGET).
            if (!ip({"-n", names_[1], "route", "add", "10.201.9.0/24", "via", "10.201.2.2"}) ||
                !ip({"-n", names_[2], "route", "add", "10.201.9.0/24", "via", "10.201.3.2"}) ||
                !ip({"-n", names_[3], "route", "add", "blackhole", "10.201.9.0/24"}))
                return failure_;
        }

        std::string hosts = "127.0.0.1 localhost\n";
        for (const NetnsHop &hop : ipv6 ? NETNS6_HOPS : NETNS_HOPS)
            hosts += std::string(hop.address) + " " + hop.name + "\n";
        // Another test's chain may remove /etc/netns (when it made it and
        // its own folder was the last) between the two mkdirs: make it again.
        for (int tries = 0; tries < 10; tries++) {
            if (mkdir("/etc/netns", 0755) == 0)
                made_netns_dir_ = true;
            if (mkdir(hosts_dir_.c_str(), 0755) == 0 || errno != ENOENT)
                break;
        }
        if (!write_file(hosts_dir_ + "/hosts", hosts))
            return "cannot write " + hosts_dir_ + "/hosts";
        return "";
    }

    const std::string &first() const { return names_[0]; }

private:
    // Waits until no namespace of the chain holds a tentative address (an
    // address is tentative until the kernel's address work has run, even
    // without detection). Empty once none is, else what is still tentative.
    std::string wait_for_addresses()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string tentative;
        while (std::chrono::steady_clock::now() < deadline) {
            tentative.clear();
            for (const std::string &name : names_) {
                RunResult shown =
                    run_command("ip", {"-6", "-n", name, "addr", "show", "tentative"});
                if (shown.exit_code != 0)
                    return "ip -6 -n " + name + " addr show tentative: " + shown.err;
                if (!shown.out.empty())
                    tentative += name + ":\n" + shown.out;
            }
            if (tentative.empty())
                return "";
            usleep(50 * 1000);
        }
        return "addresses still tentative after 20 s:\n" + tentative;
    }
    static std::vector<std::string> join(std::vector<std::string> a,
                                         const std::vector<std::string> &b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    bool ip(const std::vector<std::string> &args)
    {
        RunResult result = run_command("ip", args);
        if (result.exit_code == 0)
            return true;
        failure_ = "ip";
        for (const std::string &arg : args)
            failure_ += " " + arg;
        failure_ += ": " + result.err;
        return false;
    }

    std::vector<std::string> names_;
    std::vector<std::string> created_;
    std::string hosts_dir_;
    std::string failure_;
    bool made_netns_dir_ = false;
};

// Builds the route and runs the inner tests that match filter in its first
// namespace, in a temporary HOME and working directory.
void run_inside_route(const std::string &filter, bool ipv6 = false)
{
    NamespaceChain chain;
    std::string refused = chain.create_first();
    if (!refused.empty())
        GTEST_SKIP() << "cannot create network namespaces here (needs root): " << refused;
    std::string failed = chain.build(ipv6);
    // "ip -n" and "ip netns exec" enter the namespace with a mount namespace of
    // their own; where the root is not a mount point (a chroot) they cannot.
    if (failed.find("mount") != std::string::npos)
        GTEST_SKIP() << "cannot enter network namespaces here: " << failed;
    ASSERT_EQ(failed, "");

    TempDir home;
    RunOptions options;
    options.env = {"HOME=" + home.path(), std::string(NETNS_INNER_FLAG) + "=1"};
    options.directory = home.path();
    // A limit only for a run that hangs: on a machine busy with other
    // builds and tests, the window's start and the listings take their time.
    options.timeout_seconds = 180;
    RunResult run = run_command(
        "ip", {"netns", "exec", chain.first(), TRACE_NETNS_INNER, "--gtest_filter=" + filter},
        options);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST(TraceNetns, RouteThroughTwoRouters)
{
    run_inside_route("NetnsRoute.*");
}

TEST(TraceNetns, MtrAndTracepathListingsOfTheRoute)
{
    run_inside_route("NetnsListings.*");
}

TEST(TraceNetns, NumericListingsOfTheRoute)
{
    run_inside_route("NetnsNumeric.*");
}

TEST(TraceNetns, TraceEndsAfterFiveSilentHops)
{
    run_inside_route("NetnsSilent.*");
}

TEST(TraceNetns, Ipv6RouteAndItsListing)
{
    run_inside_route("NetnsRoute6.*", true);
}

} // namespace
