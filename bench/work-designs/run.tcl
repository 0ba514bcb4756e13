read_liberty sg13g2.lib
read_verilog i2c.v
link_design I2cGpioExpanderTop
read_sdc /work/main/examples/ihp-i2c/i2c.sdc
read_spef /work/main/examples/ihp-i2c/i2c.spef.gz
report_checks -path_delay max -format end -group_count 100000 -endpoint_count 1 -digits 5
