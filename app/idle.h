/* The program's idle step, composed of the viewer's part and the panel's. */
#ifndef APP_IDLE_H
#define APP_IDLE_H

/* Chained behind the toolkit's own idle: the viewer window current with a
   redisplay posted, then every panel control synced, in that order. */
void on_idle();

#endif
