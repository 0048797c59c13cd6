"""The QEMU side of the board: launcher, QMP client, variable store, USB stick and fault lines."""
