// Tests of the atomic writer: what each kind of path becomes (a new file, a file, links to it,
// a hard-linked file, a FIFO, a device node made in the test's folder), and the left-over
// copies that only a dead writer leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/atomic_file.h"
#include "support/example_engines.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// The two contents differ in length (4 and 10 bytes) as well as in text, so a file cut short, or
// one holding a mix of both, equals neither.
const Bytes OLD = {'o', 'l', 'd', '\n'};
const Bytes NEW = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's', '\n'};

// Returns void because a failed ASSERT must be able to return from it; such a failure leaves only
// this helper, and the calling test runs on.
void put(const std::string& path, const Bytes& bytes, mode_t mode = 0644) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    // The mode given to open is cut by the umask and ignored for a file that already exists, so
    // the exact bits are set here: 02664 under a umask of 022 would otherwise lose its group write
    // bit.
    chmod(path.c_str(), mode);
}

Bytes got(const std::string& path) {
    std::string text = read_file_bytes(path);
    return Bytes(text.begin(), text.end());
}

// Uses lstat, so a symbolic link is reported as a link and not as its target. A failure is
// recorded but does not stop the test, and the zeroed struct is returned.
struct stat status_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string link_text(const std::string& path) {
    char text[4096];
    ssize_t n = readlink(path.c_str(), text, sizeof text);
    // readlink adds no terminating zero, so the string is built from the returned length.
    return n < 0 ? "" : std::string(text, static_cast<size_t>(n));
}

class AtomicFile : public testing::Test {
  protected:
    std::string dir = make_temp_dir();
    // Read while the fixture is constructed, before SetUp changes the folder, so TearDown can go
    // back. The tests rely on that change of folder for their relative names.
    std::string old_dir = fs::current_path().string();
    void SetUp() override { ASSERT_EQ(chdir(dir.c_str()), 0); }
    void TearDown() override { ASSERT_EQ(chdir(old_dir.c_str()), 0); }
    bool replace(const std::string& path, std::string& error) {
        return write_file_atomically(path, NEW, error);
    }
};

} // namespace

// Every permission bit is kept, the set-group-ID and sticky bits among them.
TEST_F(AtomicFile, AFileIsReplacedWholeWithItsBits) {
    const mode_t modes[] = {0640, 02664, 01644};
    std::vector<std::string> names;
    for (mode_t mode : modes) {
        char name[32];
        std::snprintf(name, sizeof name, "out-%04o.txt", mode);
        SCOPED_TRACE(name);
        names.push_back(name);
        put(name, OLD, mode);
        // chmod may drop the set-group-ID bit without an error when the file's group is not one of
        // the process's. Checking here keeps that apart from a fault of the writer.
        ASSERT_EQ(status_of(name).st_mode & 07777, mode) << "the test's folder takes no such bits";
        ino_t before = status_of(name).st_ino;
        // Opened before the replacement, this descriptor keeps the old file alive after its name
        // is gone. Its inode number therefore cannot be reused for the new file, which would
        // confuse the comparison below.
        int old_view = open(name, O_RDONLY);
        std::string error;
        ASSERT_TRUE(replace(name, error)) << error;
        EXPECT_EQ(got(name), NEW);
        EXPECT_NE(status_of(name).st_ino, before); // a new file, never rewritten in place
        EXPECT_EQ(status_of(name).st_mode & 07777, mode);
        // Sixteen bytes is more than either content, and the buffer shrinks to what was read: 4
        // bytes for OLD, but 10 if the old file had been rewritten in place.
        Bytes seen(16);
        seen.resize(static_cast<size_t>(pread(old_view, seen.data(), seen.size(), 0)));
        close(old_view);
        EXPECT_EQ(seen, OLD);
    }

    // A file that did not exist has no bits to keep, so the umask decides: 0666 without 027 gives
    // 0640. The mask belongs to the whole process and is put back after the call.
    mode_t mask = umask(027);
    std::string error;
    ASSERT_TRUE(replace("fresh.txt", error)) << error;
    umask(mask);
    EXPECT_EQ(status_of("fresh.txt").st_mode & 07777, 0640u);
    names.push_back("fresh.txt");
    std::sort(names.begin(), names.end());
    // An exact listing, so a temporary copy left in the folder would fail the test as an extra
    // name.
    EXPECT_EQ(folder_tree("."), names);
}

// A link stays a link; the file it leads to is replaced beside itself.
TEST_F(AtomicFile, LinksAreFollowedToTheirTarget) {
    fs::create_directories("library/shelf");
    fs::create_directory("work");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links; // link, what it says
        const char* path;                                       // what is written
        const char* target;                                     // the file that changes
        bool target_exists;
    } const cases[] = {
        {"relative, up and down",
         {{"work/data.dat", "../library/engines.dat"}},
         "work/data.dat",
         "library/engines.dat",
         true},
        {"absolute", {{"work/abs.dat", nullptr}}, "work/abs.dat", "library/engines.dat", true},
        {"a chain of two",
         {{"work/first.dat", "second.dat"}, {"work/second.dat", "../library/shelf/deep.dat"}},
         "work/first.dat",
         "library/shelf/deep.dat",
         true},
        {"to a file not there yet",
         {{"work/new.dat", "../library/new.dat"}},
         "work/new.dat",
         "library/new.dat",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.target_exists) put(c.target, OLD);
        for (const auto& [link, says] : c.links) {
            // A null text stands for an absolute link, which the table cannot spell because the
            // temporary folder is known only at run time. Relative texts are resolved from the
            // link's own folder: second.dat in work/first.dat means work/second.dat.
            std::string text = says != nullptr ? says : dir + "/" + c.target;
            ASSERT_EQ(symlink(text.c_str(), link), 0);
        }
        std::string error;
        ASSERT_TRUE(replace(c.path, error)) << error;
        EXPECT_EQ(got(c.target), NEW);
        for (const auto& [link, says] : c.links) {
            // A rename onto the link's own path would leave a regular file here, even though
            // reading through that path would still give the new bytes.
            EXPECT_TRUE(S_ISLNK(status_of(link).st_mode)) << link;
            if (says != nullptr) {
                EXPECT_EQ(link_text(link), says);
            }
        }
        for (const std::string& name : folder_tree("."))
            EXPECT_EQ(name.find(".vg-copy-"), std::string::npos) << name << " left behind";
        // Removes the links themselves, not what they lead to. With the target gone too, the next
        // case starts without files from this one.
        for (const auto& [link, says] : c.links)
            fs::remove(link);
        fs::remove(c.target);
    }
}

TEST_F(AtomicFile, RefusalsLeaveEverythingAsItWas) {
    put("a.dat", OLD);
    ASSERT_EQ(link("a.dat", "b.dat"), 0);
    // symlink does not check its target, so loop1 can be made before loop2 exists; the second link
    // then closes the circle.
    ASSERT_EQ(symlink("loop2", "loop1"), 0);
    ASSERT_EQ(symlink("loop1", "loop2"), 0);
    fs::create_directory("folder");
    struct Case {
        const char* path;
        const char* error;
    } const cases[] = {
        {"a.dat", "a.dat: the file has 2 hard links, and a replacement would leave the other "
                  "names on the old content: it is left as it is (remove the other links, or use "
                  "a symbolic link)"},
        {"loop1", "loop1: Too many levels of symbolic links"},
        {"folder", "folder: Is a directory"},
        {"missing/out.txt", "missing/out.txt: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(replace(c.path, error)) << c.path;
        // The whole message is compared, so the path prefix and the system's English error text
        // are both part of what is tested.
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(got("a.dat"), OLD);
    EXPECT_EQ(got("b.dat"), OLD);
    EXPECT_EQ(status_of("a.dat").st_nlink, 2u);
    // Shows that no copy was left behind and that the absent folder of the last case was not
    // created.
    EXPECT_EQ(folder_tree("."),
              (std::vector<std::string>{"a.dat", "b.dat", "folder", "loop1", "loop2"}));
}

// A FIFO and a pipe named through /proc are written as they are: no copy, no rename.
TEST_F(AtomicFile, AFifoIsWrittenDirectly) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Opening a FIFO for writing normally blocks until a reader opens it, so the reader has to be
    // another process, started before the write.
    pid_t reader = fork();
    if (reader == 0) {
        int fd = open("pipe", O_RDONLY);
        char buffer[64];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // inherited from the test program. Its status tells the parent whether the bytes matched.
        _exit(n == static_cast<ssize_t>(NEW.size()) &&
                      std::memcmp(buffer, NEW.data(), NEW.size()) == 0
                  ? 0
                  : 1);
    }
    std::string error;
    EXPECT_TRUE(replace("pipe", error)) << error;
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(S_ISFIFO(status_of("pipe").st_mode));

    // The link under /proc reads like pipe:[number], which is no path in the file system, so
    // following its text by hand would lead nowhere. Ten bytes fit in the pipe's buffer, so no
    // reader has to be waiting.
    std::string through_proc = "/proc/self/fd/" + std::to_string(fds[1]);
    EXPECT_TRUE(replace(through_proc, error)) << error;
    // The forked reader has already ended, so this closes the last write end. If nothing had been
    // written, the read below would return 0 instead of blocking.
    close(fds[1]);
    char buffer[64];
    EXPECT_EQ(read(fds[0], buffer, sizeof buffer), static_cast<ssize_t>(NEW.size()));
    close(fds[0]);
    EXPECT_EQ(folder_tree("."), std::vector<std::string>{"pipe"});
}

// NOTE: the node is made in the test's own folder: a failing test never touches /dev.
TEST_F(AtomicFile, ADeviceNodeIsWrittenDirectlyAndStaysOne) {
    if (geteuid() != 0) GTEST_SKIP() << "mknod of a device needs root";
    struct stat null_device {};
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    // Borrowing the device number of /dev/null gives a node that discards what is written, under a
    // name the test can afford to lose.
    ASSERT_EQ(mknod("null", S_IFCHR | 0666, null_device.st_rdev), 0);
    ASSERT_EQ(symlink("null", "to-null"), 0);
    std::string error;
    EXPECT_TRUE(replace("null", error)) << error;
    EXPECT_TRUE(replace("to-null", error)) << error;
    EXPECT_TRUE(S_ISCHR(status_of("null").st_mode));
    EXPECT_EQ(status_of("null").st_rdev, null_device.st_rdev);
    EXPECT_TRUE(S_ISLNK(status_of("to-null").st_mode));
    EXPECT_EQ(folder_tree("."), (std::vector<std::string>{"null", "to-null"}));
}

// A copy whose writer lives holds its lock; one nobody holds is a dead writer's left-over.
// The user's own files of like names are never taken for copies, whatever they hold.
TEST_F(AtomicFile, OnlyCopiesThatNobodyHoldsAreRemoved) {
    const std::string dead = replacement_copy_name("tor_data.dat", "dead0001");
    const std::string live = replacement_copy_name("tor_data.dat", "live0001");
    const std::string linked = replacement_copy_name("tor_data.dat", "link0001");
    // Changes just the last character, to 1 if it was 0 and otherwise to 0, so the forged name
    // differs from the real one whatever the mark is.
    const std::string forged = dead.substr(0, dead.size() - 1) + (dead.back() == '0' ? "1" : "0");
    const std::vector<std::string> kept = {
        "tor_data.dat.new-backup", // a user's names of the old copies' shape
        "tor_data.dat.new-design",
        "tor_data.dat.new-export",
        "tor_data.dat.new-dead01",
        forged,                                         // the mark does not match
        replacement_copy_name("other.dat", "dead0002"), // another file's copy
        "x" + dead,                                     // a copy's name inside another
        dead.substr(1),                                 // not hidden
    };
    put("tor_data.dat", OLD);
    put(dead, NEW);
    put(live, NEW);
    put(linked, NEW);
    ASSERT_EQ(link(linked.c_str(), "keep-me"), 0); // a copy with another name is not ours alone
    for (const std::string& name : kept)
        put(name, NEW);
    // A folder may carry a copy's name too; it has to survive both removals.
    fs::create_directory(replacement_copy_name("tor_data.dat", "dir00001"));
    int held = open(live.c_str(), O_RDONLY);
    // An flock lock belongs to the open file, not to the process, so a second open of the same
    // file conflicts with it even from inside this test.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Only the dead copy counts: the live one is locked, the linked one has two names, and the
    // folder is not a file.
    EXPECT_EQ(remove_leftover_copies("tor_data.dat"), 1);
    close(held);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"tor_data.dat", live, linked, "keep-me",
                                     replacement_copy_name("tor_data.dat", "dir00001")});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_tree("."), expected);
    EXPECT_EQ(remove_leftover_copies(dir + "/tor_data.dat"), 1); // the live one, now let go
    EXPECT_FALSE(fs::exists(live));
}

TEST_F(AtomicFile, ALockedFileMustStillBeTheOneThePathNames) {
    put("data.dat", OLD);
    int held = open("data.dat", O_RDWR);
    // The held descriptor follows its file to moved.dat, and the put below makes a different file
    // under the old name. The path and the descriptor now disagree, although both files hold the
    // same bytes.
    ASSERT_EQ(rename("data.dat", "moved.dat"), 0);
    put("data.dat", OLD);
    ReplaceOptions options;
    options.locked_fd = held;
    std::string error;
    EXPECT_FALSE(replace_file("data.dat", NEW.data(), NEW.size(), options, error));
    EXPECT_EQ(error, "data.dat: replaced by another program meanwhile");
    EXPECT_EQ(got("data.dat"), OLD);

    // the new file handed back is the one the path names, open for update
    close(held);
    held = open("data.dat", O_RDWR);
    options.locked_fd = held;
    int replacement = -1;
    options.replacement_fd = &replacement;
    ASSERT_TRUE(replace_file("data.dat", NEW.data(), NEW.size(), options, error)) << error;
    struct stat handed {
    }, named{};
    ASSERT_EQ(fstat(replacement, &handed), 0);
    ASSERT_EQ(stat("data.dat", &named), 0);
    EXPECT_EQ(handed.st_ino, named.st_ino);
    // Proves that the descriptor can be written, and the read through the path then shows the
    // change from n to N in the same file.
    EXPECT_EQ(pwrite(replacement, "N", 1, 0), 1);
    EXPECT_EQ(got("data.dat")[0], 'N');
    close(replacement);
    close(held);
}

TEST(SameFile, IsTheSameDeviceAndInodeWhateverTheSpelling) {
    std::string dir = make_temp_dir();
    put(dir + "/a", OLD);
    ASSERT_EQ(symlink("a", (dir + "/link").c_str()), 0);
    ASSERT_EQ(link((dir + "/a").c_str(), (dir + "/hard").c_str()), 0);
    // Has the same bytes as a, so a comparison by content would wrongly call the two the same
    // file.
    put(dir + "/b", OLD);
    EXPECT_TRUE(same_file(dir + "/a", dir + "/./a"));
    EXPECT_TRUE(same_file(dir + "/a", dir + "/link"));
    EXPECT_TRUE(same_file(dir + "/hard", dir + "/link"));
    EXPECT_FALSE(same_file(dir + "/a", dir + "/b"));
    EXPECT_FALSE(same_file(dir + "/a", dir + "/missing"));
}
