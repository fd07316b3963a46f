#!/bin/bash
# Installs what the armel run needs (as root): the cross compiler, qemu-user,
# and apt's armel package lists for the sysroot's apt-get download.
set -e
dpkg --add-architecture armel
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++-arm-linux-gnueabi qemu-user
