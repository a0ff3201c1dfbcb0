cs_5_0
dcl_temps 1
dcl_thread_group 1, 1, 1
mov r0.x, q0.x
ret
