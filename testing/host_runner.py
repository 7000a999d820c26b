"""Test helper: runs vantoki-host as the end-to-end tests need it, natively,
under a checker (valgrind), or as a Windows build under Wine.

    runner = HostRunner(host, emulator="", wrapper="")
    run = runner.run(["page.html"], cwd=folder)
    run.status, run.out, run.err, run.raw

`wrapper` is a shell script that runs the command it is given under a
checker and exits with `wrapper_error` when the checker finds an error;
`emulator` is scripts/wine-run.sh. Standard output is kept as bytes (raw)
and as UTF-8 text without CR (a Windows build writes CR LF); standard error
too (raw_err, err).

The host reads a user's settings folder ($XDG_CONFIG_HOME/vantoki): the
runner points XDG_CONFIG_HOME at an empty folder of its own for this
process and every program it starts, so that the user's own settings never
change a case. A case that sets XDG_CONFIG_HOME or HOME itself gets those.
The system's settings folder is compiled into the host: a tree with the
tests names one inside itself (CMakeLists.txt), never /etc/vantoki.
"""
import argparse
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest


def unstamped(out):
    """A poller's text output without the line of each round's UTC time."""
    return re.sub(r"(?m)^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\]\n", "", out)


class Run:
    def __init__(self, status, raw, err):
        self.status = status
        self.raw = raw
        self.raw_err = err
        self.out = raw.replace(b"\r", b"").decode("utf-8", "replace")
        self.err = err.replace(b"\r", b"").decode("utf-8", "replace")


class HostRunner:
    def __init__(self, host, emulator="", wrapper="", wrapper_error=99):
        config = tempfile.mkdtemp(prefix="vantoki-test-config.")
        atexit.register(shutil.rmtree, config, True)
        os.environ["XDG_CONFIG_HOME"] = config
        self.host = host
        self.emulator = emulator
        self.wrapper = wrapper
        self.wrapper_error = wrapper_error
        self.checker_failures = []  # the command lines the checker faulted

    def command(self, args):
        command = [self.host] + list(args)
        if self.emulator:
            command.insert(0, self.emulator)
        if self.wrapper:
            command[0:0] = ["sh", self.wrapper]
        return command

    def run(self, args, cwd=None, env=None, stdin=b"", stdout=None,
            timeout=300, preexec_fn=None, pass_fds=(), prefix=()):
        """Runs the host to its end. stdout may be a file object to write
        to instead of a pipe (then run.raw is empty); preexec_fn runs in
        the child before the host starts (limits, signal dispositions);
        pass_fds are descriptors the host inherits (a process
        substitution's pipe); prefix is a command that runs the host's
        command, given after it (a namespace of the case's own)."""
        process = subprocess.Popen(
            list(prefix) + self.command(args), cwd=cwd, env=env,
            stdin=subprocess.PIPE,
            stdout=stdout if stdout is not None else subprocess.PIPE,
            stderr=subprocess.PIPE, preexec_fn=preexec_fn,
            pass_fds=pass_fds)
        try:
            out, err = process.communicate(stdin, timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()  # a host that hangs fails its case, and ends
            process.communicate()
            raise
        if self.wrapper and process.returncode == self.wrapper_error:
            self.checker_failures.append(" ".join(args))
        return Run(process.returncode, out or b"", err or b"")

    def windows_path(self, path):
        """The path as the host takes it: Z:\\... under Wine."""
        if not self.emulator:
            return path
        return "Z:" + os.path.abspath(path).replace("/", "\\")


# The share of the cases that this process runs: (K, N) for every N-th
# case from the K-th (counted from 1, in unittest's order), so that a
# long suite runs as N tests side by side; None for every case.
SHARD = None


def shard_of(text):
    """K/N as (K, N), 1 <= K <= N."""
    match = re.fullmatch(r"([1-9][0-9]*)/([1-9][0-9]*)", text)
    if not match or int(match.group(1)) > int(match.group(2)):
        raise argparse.ArgumentTypeError("K/N with 1 <= K <= N")
    return int(match.group(1)), int(match.group(2))


def test_main(extra_arguments=()):
    """Reads the command line that CTest gives an end-to-end test (--host,
    --source, --version, --emulator, --wrapper, --wrapper-error, --shard
    K/N, and the (NAME, KEYWORDS) pairs of extra_arguments), and answers
    (args, runner, rest): the arguments, a HostRunner for them, and what
    unittest is to take (names of cases to run)."""
    global SHARD
    parser = argparse.ArgumentParser()
    parser.add_argument("--shard", type=shard_of, default=None)
    parser.add_argument("--host", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--wrapper-error", type=int, default=99)
    for name, keywords in extra_arguments:
        parser.add_argument(name, **keywords)
    args, rest = parser.parse_known_args()
    SHARD = args.shard
    if args.emulator:
        args.emulator = os.path.abspath(args.emulator)
    args.host = os.path.abspath(args.host)
    args.source = os.path.abspath(args.source)
    runner = HostRunner(args.host, args.emulator, args.wrapper,
                        args.wrapper_error)
    return args, runner, rest


def cases_in(suite):
    """The cases of a suite, in order, nested suites flattened."""
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases_in(item)
        else:
            yield item


def run_cases(rest):
    """Runs the module's cases, the ones named in rest if any; with
    --shard K/N, every N-th of them from the K-th."""
    if SHARD is None:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
        return
    loader = unittest.defaultTestLoader
    module = sys.modules["__main__"]
    names = [word for word in rest if not word.startswith("-")]
    suite = (loader.loadTestsFromNames(names, module) if names
             else loader.loadTestsFromModule(module))
    first, count = SHARD
    chosen = list(cases_in(suite))[first - 1::count]
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.TestSuite(chosen))
    sys.exit(0 if result.wasSuccessful() else 1)
