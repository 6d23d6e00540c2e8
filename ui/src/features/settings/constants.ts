/** Build settings of the overlay's texts: the product web service's domain and the speed-test host. */
export const SERVICE_DOMAIN = 'lumenhaven.app';
export const SPEED_TEST_HOST = 'speed.cloudflare.com';
