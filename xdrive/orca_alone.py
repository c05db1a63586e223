# Starts Orca as /usr/bin/orca does, for the screen reader harness: with the
# arguments given, but without its two checks for other Orcas of this user.
# /usr/bin/orca refuses to start while a process named "orca" runs (pgrep -x
# orca) and renames itself "orca"; tests run side by side, each with a private
# X server and buses, and each needs an Orca of its own. Keeping the name
# python3 also keeps a desktop's "orca --replace" from killing them.
import importlib.machinery
import sys
import types

ORCA = '/usr/bin/orca'

loader = importlib.machinery.SourceFileLoader('orca_launcher', ORCA)
launcher = types.ModuleType(loader.name)
launcher.__file__ = ORCA
loader.exec_module(launcher)
launcher.otherOrcas = lambda: []
launcher.setProcessName = lambda name: False
sys.argv[0] = ORCA
sys.exit(launcher.main())
