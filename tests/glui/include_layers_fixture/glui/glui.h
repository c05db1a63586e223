/* the public header: every layer may include it */
