# Reads a DEF with its LEF in KLayout, as the import benchmark's peer.
# Run: klayout -b -r klayout_read_def.rb -rd def=DESIGN.def -rd lef=CELLS.lef
options = RBA::LoadLayoutOptions.new
options.lefdef_config.lef_files = [$lef]
options.lefdef_config.read_lef_with_def = false
layout = RBA::Layout.new
layout.read($def, options)
puts "klayout: read #{layout.top_cell.name}"
