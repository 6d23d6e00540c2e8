/**
 * A user's round avatar. An image that fails (offline, the image host down) gives way to the name's
 * initial in the same box: a broken image would lay its alt text over whatever sits next to it.
 */
import { useState } from 'react';

export function initialOf(name: string): string {
  const first = Array.from(name.trim())[0];
  return first === undefined ? '?' : first.toLocaleUpperCase();
}

export function UserAvatar({ url, name, alt }: { url: string | null; name: string; alt: string }) {
  const [failed, setFailed] = useState<string | null>(null);
  const shown = url !== null && url !== '' && failed !== url ? url : null;
  return (
    <span className="avatar">
      {shown !== null ? (
        <img src={shown} alt={alt} onError={() => setFailed(shown)} />
      ) : (
        <span className="avatar-initial" aria-hidden="true">
          {initialOf(name)}
        </span>
      )}
    </span>
  );
}
