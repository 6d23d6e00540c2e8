/** A round avatar image; a missing or failed image leaves the circle empty. */
import { useState } from 'react';

export function Avatar({
  url,
  size = 32,
  className = '',
}: {
  url: string | null | undefined;
  size?: number;
  className?: string;
}) {
  const [failed, setFailed] = useState<string | null>(null);
  const shown = url && failed !== url ? url : null;
  return (
    <span className={`group-avatar ${className}`} style={{ width: size, height: size }} aria-hidden="true">
      {shown && <img src={shown} alt="" loading="lazy" onError={() => setFailed(shown)} />}
    </span>
  );
}
