gs_5_0
dcl_temps 1, 1