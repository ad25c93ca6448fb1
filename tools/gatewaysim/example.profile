# A gateway profile for gatewaysim --profile: "key = value" lines, '#' comments.
# Keys left out keep the defaults shown here. Versions are major.minor (1.07),
# serial numbers hexadecimal.

gateway.bootloader  = 1.00
gateway.application = 1.07
gateway.product     = 1.00
gateway.serial      = 0001E240

# The fitted modules by their names in type.txt: lower and upper network.
lower.module      = OMB-COP-S
lower.bootloader  = 1.02
lower.application = 2.10
lower.serial      = 00BC614E

upper.module      = OMB-EIP-S
upper.bootloader  = 1.02
upper.application = 2.10
upper.serial      = 00BC614F
# Shown only for Ethernet modules; without it the address comes from the serial number.
upper.mac         = 02-00-00-BC-61-4F

# The operation modes the editor cycles through (at most 15 characters each) and the current one.
modes = Normal, Transparent, Service
mode  = Normal

# Login of the administration mode, and how long a restart takes.
user     = admin
password = qrt4189
boot_ms  = 1500
